// @vitest-environment jsdom
import { getByRole, queryByRole } from '@testing-library/dom';
import { act } from 'react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { UpdateOffer } from '../../shared/bridge';
import { domRoot, hookProbe, stubCommands, type CommandArgs } from '../../shared/testing';
import { button, maybeButton, press } from '../../shared/testQueries';
import { useUpdate } from '../../shared/update';
import { kMustUpdateWindow, pageStart } from './rules';
import { UpdateIndicator } from './UpdateIndicator';
import { UpdateProvider } from './UpdateProvider';

const dom = domRoot();
const probe = hookProbe(useUpdate);
const minute = 60_000;

/** The program behind the bridge, with an updater that offers `offer`. */
interface FakeProgram {
  settings: Record<string, string>;
  offer: UpdateOffer | null;
  open: unknown[] | 'fail';
  running: unknown[] | 'fail';
  backupFails: boolean;
  /** Resolves a download; the fake holds downloads until then when set. */
  holdDownloads: boolean;
  release: Array<() => void>;
  calls: Array<[string, CommandArgs]>;
}
let program: FakeProgram;

const offer = (version: string, raw: Record<string, unknown> = {}): UpdateOffer => ({ rid: 7, version, body: 'Faster bills\nFixes', rawJson: raw });
const refusal = (text: string) => new Response(JSON.stringify(text), { status: 400 });
const named = (command: string) => program.calls.filter(([c]) => c === command);
const commands = () => program.calls.map(([c]) => c).filter((c) => c !== 'get_settings' && c !== 'open_orders' && c !== 'running_orders');

beforeEach(() => {
  vi.useFakeTimers();
  program = { settings: {}, offer: null, open: [], running: [], backupFails: false, holdDownloads: false, release: [], calls: [] };
  stubCommands(async (command, args) => {
    program.calls.push([command, args]);
    switch (command) {
      case 'get_settings':
        return program.settings;
      case 'plugin:updater|check':
        return program.offer;
      case 'plugin:updater|download': {
        const channel = args.onEvent as number;
        window.__lumvaroEvent!('updater://download', { id: channel, event: 'Started', data: { contentLength: 400 } });
        window.__lumvaroEvent!('updater://download', { id: channel, event: 'Progress', data: { chunkLength: 100 } });
        // Another download's steps must not move this bar.
        window.__lumvaroEvent!('updater://download', { id: channel + 1000, event: 'Progress', data: { chunkLength: 300 } });
        if (program.holdDownloads) await new Promise<void>((resolve) => program.release.push(resolve));
        return 41;
      }
      case 'backup_database':
        return program.backupFails ? refusal('Disk full') : '/backups/a.db';
      case 'open_orders':
        return program.open === 'fail' ? refusal('database is locked') : program.open;
      case 'running_orders':
        return program.running === 'fail' ? refusal('database is locked') : program.running;
      default:
        return null;
    }
  });
});

afterEach(() => {
  vi.useRealTimers();
});

/** Lets `ms` pass a second at a time (or `step` at a time), so each render's timers start before the next second. */
async function advance(ms: number, step = 1000) {
  for (let left = ms; left > 0; left -= step) await act(async () => void (await vi.advanceTimersByTimeAsync(Math.min(step, left))));
}

async function start(settings: Record<string, string> = {}, found: UpdateOffer | null = null, beforeInstall?: () => boolean) {
  program.settings = settings;
  program.offer = found;
  await dom.render(
    <UpdateProvider>
      <probe.Probe />
      <UpdateIndicator beforeInstall={beforeInstall} />
    </UpdateProvider>,
  );
}

const text = () => document.body.textContent ?? '';

describe('looking for updates', () => {
  it('checks 5 s after login with the account key, then every 6 hours and when the internet returns', async () => {
    await start({ account_key: '  abc-123 ' });
    await advance(4999);
    expect(named('plugin:updater|check')).toHaveLength(0);
    await advance(1);
    expect(named('plugin:updater|check')).toEqual([['plugin:updater|check', { headers: [['x-lumvaro-key', 'abc-123']], timeout: 20000 }]]);
    await advance(6 * 60 * minute, minute);
    expect(named('plugin:updater|check')).toHaveLength(2);
    await act(async () => void window.dispatchEvent(new Event('online')));
    expect(named('plugin:updater|check')).toHaveLength(3);
  });

  it('skips checks while offline', async () => {
    vi.spyOn(navigator, 'onLine', 'get').mockReturnValue(false);
    await start({}, offer('1.4.0'));
    await advance(10_000);
    expect(named('plugin:updater|check')).toHaveLength(0);
    vi.restoreAllMocks();
  });

  it('shows an offered update and takes the pill away when a later check offers none', async () => {
    await start({ auto_update: '0' }, offer('1.4.0'));
    await advance(5000);
    expect(button('Lumvaro 1.4.0 is ready to install')).toBeTruthy();
    // Automatic installs off and no rule: shown only, never fetched.
    expect(named('plugin:updater|download')).toHaveLength(0);
    program.offer = null;
    await act(async () => void (await probe.value()!.checkNow()));
    expect(maybeButton('Lumvaro 1.4.0 is ready to install')).toBeNull();
  });

  it('never starts a second download of a version that is still downloading', async () => {
    program.holdDownloads = true;
    await start({}, offer('1.4.0'));
    await advance(5000);
    expect(probe.value()!.phase).toBe('downloading');
    expect(probe.value()!.progress).toBe(25);
    await act(async () => void (await probe.value()!.checkNow()));
    await act(async () => void (await probe.value()!.checkNow()));
    expect(named('plugin:updater|download')).toHaveLength(1);
    await act(async () => program.release.forEach((release) => release()));
    expect(probe.value()!.phase).toBe('ready');
    await act(async () => void (await probe.value()!.checkNow()));
    expect(named('plugin:updater|download')).toHaveLength(1);
  });
});

describe('installing at a quiet moment', () => {
  it('counts down 60 s once nobody has touched the screen for 10 minutes, then backs up, installs and restarts', async () => {
    await start({}, offer('1.4.0'));
    await advance(5000);
    expect(probe.value()!.phase).toBe('ready');
    await advance(9 * minute);
    expect(text()).not.toContain('Updating Lumvaro');
    await advance(minute);
    expect(text()).toContain('Updating Lumvaro to 1.4.0');
    expect(text()).toContain('Lumvaro restarts in 60 seconds.');
    await advance(59_000);
    expect(text()).toContain('Lumvaro restarts in 1 second.');
    expect(named('plugin:updater|install')).toHaveLength(0);
    await advance(1000);
    expect(commands().slice(-4)).toEqual(['plugin:updater|download', 'backup_database', 'plugin:updater|install', 'plugin:process|restart']);
    expect(named('plugin:updater|install')[0][1]).toEqual({ rid: 7, bytesRid: 41 });
  });

  it.each([
    ['an open takeaway order', { open: [{ id: 1 }] }],
    ['a running table', { running: [{ id: 2 }] }],
    ['an order list that cannot be read', { running: 'fail' as const }],
  ])('waits while there is %s', async (_name, orders) => {
    await start({}, offer('1.4.0'));
    Object.assign(program, orders);
    await advance(30 * minute);
    expect(text()).not.toContain('Updating Lumvaro');
    expect(named('plugin:updater|install')).toHaveLength(0);
  });

  it('waits while someone keeps using the screen', async () => {
    await start({}, offer('1.4.0'));
    for (let i = 0; i < 6; i++) {
      await advance(9 * minute);
      await act(async () => void window.dispatchEvent(new KeyboardEvent('keydown', { key: 'a' })));
    }
    expect(text()).not.toContain('Updating Lumvaro');
  });

  it('"Not now (1 hour)" keeps the countdown away for an hour', async () => {
    await start({}, offer('1.4.0'));
    await advance(11 * minute);
    await press('Not now (1 hour)');
    expect(text()).not.toContain('Updating Lumvaro');
    await advance(59 * minute);
    expect(text()).not.toContain('Updating Lumvaro');
    await advance(minute);
    expect(text()).toContain('Updating Lumvaro to 1.4.0');
    await press('Update now');
    expect(named('plugin:updater|install')).toHaveLength(1);
  });

  it('installs a required update even with automatic installs off', async () => {
    await start({ auto_update: '0' }, offer('1.4.0', { rule: 'required' }));
    await advance(10.5 * minute);
    expect(probe.value()!.required).toBe(true);
    expect(text()).toContain('Updating Lumvaro to 1.4.0');
    await advance(minute);
    expect(named('plugin:updater|install')).toHaveLength(1);
  });

  it('installs nothing when the backup before it fails, and says so', async () => {
    program.backupFails = true;
    await start({}, offer('1.4.0'));
    await advance(11 * minute);
    await press('Update now');
    expect(named('backup_database')).toHaveLength(1);
    expect(named('plugin:updater|install')).toHaveLength(0);
    expect(text()).toContain('Update failed: No backup could be taken, so nothing was installed: Disk full');
    expect(probe.value()!.phase).toBe('ready');
  });
});

describe('an update that must be installed at once', () => {
  const must = offer('1.4.0', { must_update: true });

  it('installs at once when found before 3 minutes after the page started', async () => {
    vi.setSystemTime(pageStart + kMustUpdateWindow - 1000 - 5000);
    await start({ auto_update: '0' }, must);
    await advance(5000);
    expect(named('plugin:updater|install')).toHaveLength(1);
    expect(text()).toContain('Lumvaro needs to update');
  });

  it('waits for a quiet moment when found at 3 minutes', async () => {
    vi.setSystemTime(pageStart + kMustUpdateWindow - 5000);
    await start({ auto_update: '0' }, must);
    await advance(5000);
    expect(named('plugin:updater|download')).toHaveLength(1);
    expect(named('plugin:updater|install')).toHaveLength(0);
    expect(text()).not.toContain('Lumvaro needs to update');
  });

  it('shows a failed install on its screen; "Try again" installs again', async () => {
    vi.setSystemTime(pageStart);
    program.backupFails = true;
    await start({}, must);
    await advance(5000);
    expect(text()).toContain('Update failed: No backup could be taken, so nothing was installed: Disk full');
    program.backupFails = false;
    await press('Try again');
    expect(named('plugin:updater|install')).toHaveLength(1);
  });
});

describe('the pill and the dialog', () => {
  it.each([
    ['en', 'Lumvaro 1.4.0 is ready to install', 'Update Lumvaro', 'You have 1.3.6', 'Later'],
    ['mr', 'Lumvaro 1.4.0 इन्स्टॉल करण्यासाठी तयार आहे', 'Lumvaro अपडेट करा', 'तुमच्याकडे 1.3.6 आहे', 'नंतर'],
  ])('in %s', async (language, pill, title, current, later) => {
    await start({ auto_update: '0', language }, offer('1.4.0'));
    await advance(5000);
    await press(pill);
    const dialog = getByRole(document.body, 'dialog');
    expect(dialog.textContent).toContain(title);
    expect(dialog.textContent).toContain(current);
    expect(dialog.querySelector('.update-notes')!.textContent).toBe('Faster bills\nFixes');
    await press(later);
    expect(queryByRole(document.body, 'dialog')).toBeNull();
  });

  it('installs nothing when the step before it refuses (a bill that must not be left)', async () => {
    const stay = vi.fn(() => false);
    await start({ auto_update: '0' }, offer('1.4.0'), stay);
    await advance(5000);
    await press('Lumvaro 1.4.0 is ready to install');
    await press('Update now');
    expect(stay).toHaveBeenCalledOnce();
    expect(named('plugin:updater|download')).toHaveLength(0);
    expect(named('plugin:updater|install')).toHaveLength(0);
  });

  it('cannot be closed while the update downloads', async () => {
    program.holdDownloads = true;
    await start({ auto_update: '0' }, offer('1.4.0'));
    await advance(5000);
    await press('Lumvaro 1.4.0 is ready to install');
    await press('Update now');
    expect(text()).toContain('Downloading… 25%');
    expect(maybeButton('Later')).toBeNull();
    expect(button('Updating…').disabled).toBe(true);
    await press('Close');
    expect(document.body.querySelector('[role="dialog"]')).not.toBeNull();
    await act(async () => program.release.forEach((release) => release()));
    expect(named('plugin:updater|install')).toHaveLength(1);
  });
});
