// @vitest-environment jsdom
import { describe, expect, it, vi } from 'vitest';
import { marathi } from '../../shared/i18n/dictionary';
import { domRoot, settle, stubCommands } from '../../shared/testing';
import { CartList } from './CartPanel';
import { makeCartLine } from './fixtures';

const dom = domRoot();

/** The name a screen reader announces for a control: its label, else its text. */
const nameOf = (control: Element) => control.getAttribute('aria-label') ?? control.textContent?.trim() ?? '';

describe('cart line controls', () => {
  it.each([
    ['en', (text: string) => text],
    ['mr', (text: string) => marathi[text]],
  ] as const)('every control of a line is named after its dish (%s)', async (language, words) => {
    stubCommands((command) => (command === 'get_settings' ? { language } : null));
    await dom.render(
      <CartList
        cart={[makeCartLine('a', { name: 'Butter Naan', qty: 2 }), makeCartLine('b', { name: 'Dal Tadka', note: 'less oil' })]}
        selectedKey="b"
        kotOn
        onSelect={vi.fn()}
        onSetQty={vi.fn()}
        onNote={vi.fn()}
      />,
    );
    await settle();
    const lines = [...dom.container.querySelectorAll('[data-line]')];
    expect(lines).toHaveLength(2);
    for (const [line, dish] of [
      [lines[0], 'Butter Naan'],
      [lines[1], 'Dal Tadka'],
    ] as const) {
      const controls = [...line.querySelectorAll('button, input')];
      const names = controls.map(nameOf);
      expect(names.every((name) => name !== ''), names.join(' | ')).toBe(true);
      const fill = (key: string) => words(key).replace('{name}', dish);
      expect(names).toEqual(
        expect.arrayContaining([fill('Remove {name}'), fill('One less {name}'), fill('Quantity of {name}'), fill('One more {name}')]),
      );
    }
    // The note button reads as its note, or as the offer to add one.
    expect(nameOf(lines[1].querySelector('.bill-cart-note')!)).toBe('less oil');
    expect(nameOf(lines[0].querySelector('.bill-cart-note')!)).toBe(words('add note'));
  });
});
