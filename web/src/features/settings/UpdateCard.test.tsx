// @vitest-environment jsdom
import { act } from 'react';
import { beforeEach, describe, expect, it, vi } from 'vitest';
import { domRoot, settle, stubCommands, type CommandArgs } from '../../shared/testing';
import { button, switchNamed } from '../../shared/testQueries';
import type { UpdateState } from '../../shared/update';
import { UpdateCard } from './UpdateCard';

const dom = domRoot();
let settings: Record<string, string>;
let saved: CommandArgs[];

beforeEach(() => {
  settings = {};
  saved = [];
  stubCommands((command, args) => {
    if (command === 'get_settings') return settings;
    if (command === 'save_settings') {
      saved.push(args);
      settings = { ...settings, ...(args.settings as Record<string, string>) };
    }
    return null;
  });
});

function state(over: Partial<UpdateState> = {}): UpdateState {
  return {
    update: null,
    phase: 'idle',
    progress: 0,
    lastChecked: null,
    checkNow: vi.fn(async () => null),
    install: vi.fn(async () => {}),
    openDialog: vi.fn(),
    required: false,
    ...over,
  };
}

const text = () => dom.container.textContent ?? '';
const autoSwitch = () => switchNamed('Install updates automatically');

describe('the update card', () => {
  it('switches automatic installs off and back on through the settings', async () => {
    await dom.render(<UpdateCard state={state()} />);
    expect(autoSwitch().getAttribute('aria-checked')).toBe('true');
    await act(async () => autoSwitch().click());
    await settle();
    expect(saved).toEqual([{ settings: { auto_update: '0' } }]);
    expect(autoSwitch().getAttribute('aria-checked')).toBe('false');
    expect(text()).toContain('Updates install only when you click Update now');
  });

  it('keeps the switch on and locked for a required update', async () => {
    settings = { auto_update: '0' };
    await dom.render(<UpdateCard state={state({ update: { rid: 1, version: '1.4.0' }, required: true })} />);
    expect(autoSwitch().getAttribute('aria-checked')).toBe('true');
    expect(autoSwitch().disabled).toBe(true);
    expect(text()).toContain('Lumvaro 1.4.0 is ready to install');
    expect(text()).toContain('Lumvaro requires this update; it installs at the next quiet moment.');
  });

  it('says when nothing is offered, and when there is no internet to ask', async () => {
    const checkNow = vi.fn(async () => null);
    await dom.render(<UpdateCard state={state({ checkNow, lastChecked: new Date(2026, 0, 5, 16, 5) })} />);
    expect(text()).toContain('Up to date · checked at 4:05 pm');
    await act(async () => button('Check for updates').click());
    expect(checkNow).toHaveBeenCalledOnce();
    expect(document.body.textContent).toContain('Lumvaro is up to date');
    vi.spyOn(navigator, 'onLine', 'get').mockReturnValue(false);
    await act(async () => button('Check for updates').click());
    expect(checkNow).toHaveBeenCalledOnce();
    expect(document.body.textContent).toContain('No internet. Connect and try again.');
    vi.restoreAllMocks();
  });
});
