// @vitest-environment jsdom
import { describe, expect, it, vi } from 'vitest';
import { marathi } from '../i18n/dictionary';
import { domRoot, settle, stubCommands } from '../testing';
import { button as closeButton } from '../testQueries';
import { Dialog } from './Dialog';
import { focusableIn } from './dialogKeys';

const dom = domRoot();

describe('dialog frame', () => {
  it.each([
    ['en', 'Close'],
    ['mr', marathi['Close']],
  ] as const)('is named by its title and its close button is named and reachable (%s)', async (language, close) => {
    stubCommands((command) => (command === 'get_settings' ? { language } : null));
    await dom.render(
      <Dialog title="Move to table" onClose={vi.fn()}>
        <p>Body</p>
      </Dialog>,
    );
    await settle();
    const dialog = document.querySelector('[role="dialog"]')!;
    const title = document.getElementById(dialog.getAttribute('aria-labelledby') ?? '');
    expect(title?.textContent).toBe('Move to table');
    const button = closeButton(close, dialog as HTMLElement);
    expect(button.getAttribute('aria-label')).toBe(close);
    // jsdom draws nothing: every element counts as drawn here.
    const drawn = vi.spyOn(Element.prototype, 'getClientRects').mockReturnValue([{}] as unknown as DOMRectList);
    expect(focusableIn(dialog)).toContain(button);
    drawn.mockRestore();
  });
});
