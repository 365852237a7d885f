// @vitest-environment jsdom
import { act, type ReactNode } from 'react';
import { beforeEach, describe, expect, it, vi } from 'vitest';
import type { User } from '../../shared/api';
import { useSettings } from '../../shared/settings';
import { domRoot, hookProbe, settle, stubCommands, typeInto } from '../../shared/testing';
import { SetupWizard } from './SetupWizard';
import { DoneStep } from './steps';
import { initialState, opened } from './wizard';

const owner: User = { id: 1, name: 'Asha', role: 'owner', active: 1, permissions: '' };
let stored: Record<string, string>;
const dom = domRoot();
const store = hookProbe(useSettings);

beforeEach(() => {
  stored = { setup_done: '1', restaurant_name: 'Sai', business_type: 'restaurant', kot_enabled: '1', pin_hint: '0' };
  stubCommands((command, args) => {
    if (command === 'get_settings') return { ...stored };
    if (command === 'save_settings') {
      Object.assign(stored, args.settings);
      return null;
    }
    if (command === 'list_users') return [owner];
    return [];
  });
});

/** As the shell shows it: only once the settings are in. */
function Loaded({ children }: { children: ReactNode }) {
  return useSettings().loaded ? children : null;
}

const button = (text: string) => [...document.querySelectorAll('button')].find((b) => b.textContent?.trim().startsWith(text))!;
const click = (text: string) => act(async () => button(text).click());

describe('the set-up wizard in repeat mode', () => {
  it('"Close setup" leaves the page with what the steps wrote, not the settings it opened with', async () => {
    const onClose = vi.fn();
    await dom.render(
      <Loaded>
        <store.Probe />
        <SetupWizard firstRun={false} onClose={onClose} />
      </Loaded>,
    );
    await settle();
    await click('Go through setup');
    await typeInto(document.querySelector<HTMLInputElement>('.wizard-fields input')!, 'Sai Dhaba');
    await click('Takeaway');
    await click('Continue');
    await settle();
    expect(stored).toMatchObject({ restaurant_name: 'Sai Dhaba', kot_enabled: '0' });

    await click('Close setup');
    await settle();
    expect(onClose).toHaveBeenCalledTimes(1);
    expect(store.value()?.settings).toMatchObject({ restaurant_name: 'Sai Dhaba', business_type: 'takeaway', kot_enabled: '0' });
  });
});

describe('the summary', () => {
  it('names the printer bills go to: an address left in the field of a USB printer is not a network printer', async () => {
    const state = opened(initialState(stored, false), stored, [owner], 12);
    const summary = async (printer: Partial<typeof state.printer>) => {
      await dom.render(<DoneStep state={{ ...state, printer: { ...state.printer, ...printer } }} />);
      const rows = [...document.querySelectorAll('.wizard-summary > div')].map((row) => [row.querySelector('dt')?.textContent, row.querySelector('dd')?.textContent]);
      return rows.find(([label]) => label === 'Printer')?.[1];
    };
    expect(await summary({ type: 'usb', name: 'TVS RP3200', host: '192.168.1.100' })).toBe('Print dialog');
    expect(await summary({ type: 'lan', host: '192.168.1.100' })).toBe('Network 192.168.1.100');
  });
});
