// @vitest-environment jsdom
import { act, type ReactNode } from 'react';
import { beforeEach, describe, expect, it, vi } from 'vitest';
import { useSettings } from '../../shared/settings';
import { domRoot, hookProbe, settle, stubCommands, typeInto } from '../../shared/testing';
import { SetupWizard } from './SetupWizard';

const owner = { id: 1, name: 'Asha', role: 'owner', active: 1, permissions: '' };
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
