import { afterEach, describe, expect, it, vi } from 'vitest';
import { api } from '../api';
import { autoBackupDue, autoCloudBackup, kAutoBackupGapMs, uploadCloudBackup } from './cloud';
import { dateLabel, megabytesLabel, sizeLabel } from './labels';
import { initialPanel, panelReducer, type PanelState } from './panel';

const now = new Date(2026, 11, 15, 14, 0, 0).getTime();
const ready = { account_key: ' k-1 ', setup_done: '1', service_url: 'https://svc.example.in' };
const hoursAgo = (h: number) => {
  const at = new Date(now - h * 3_600_000);
  const pad = (n: number) => String(n).padStart(2, '0');
  return `${at.getFullYear()}-${pad(at.getMonth() + 1)}-${pad(at.getDate())} ${pad(at.getHours())}:${pad(at.getMinutes())}:${pad(at.getSeconds())}`;
};

afterEach(() => {
  vi.restoreAllMocks();
  vi.unstubAllGlobals();
});

describe('the automatic cloud backup', () => {
  it.each([
    ['last upload 5 hours ago', { ...ready, cloud_backup_last: hoursAgo(5) }, false],
    ['last upload 6 hours ago', { ...ready, cloud_backup_last: hoursAgo(6) }, true],
    ['last upload exactly the gap ago', { ...ready, cloud_backup_last: hoursAgo(kAutoBackupGapMs / 3_600_000) }, true],
    ['never uploaded', ready, true],
    ['an unreadable last upload', { ...ready, cloud_backup_last: 'yesterday' }, true],
    ['set-up not finished', { ...ready, setup_done: '0' }, false],
    // The shell reads a missing flag as set up, and so does the backup.
    ['set-up flag missing', { account_key: 'k-1' }, true],
    ['cloud backup off', { ...ready, cloud_backup: '0' }, false],
    ['cloud backup anything but "0"', { ...ready, cloud_backup: 'no' }, true],
    ['a key of blanks', { ...ready, account_key: '  ' }, false],
  ])('%s: upload %s', (_, settings, due) => {
    expect(autoBackupDue(settings, now)).toBe(due);
  });

  it('reads the settings afresh, uploads, and only then records the upload', async () => {
    const calls: string[] = [];
    vi.spyOn(api, 'getSettings').mockResolvedValue({ ...ready, cloud_backup_last: hoursAgo(7) });
    vi.spyOn(api, 'cloudBackupFile').mockImplementation(async () => (calls.push('file'), new Uint8Array([9, 9]).buffer));
    vi.spyOn(api, 'cloudBackupDone').mockImplementation(async () => (calls.push('done'), '2026-12-15 14:00:01'));
    vi.stubGlobal(
      'fetch',
      vi.fn(async () => (calls.push('upload'), new Response('{"ok":true}', { status: 200 }))),
    );
    await expect(autoCloudBackup(() => now)).resolves.toBe(true);
    expect(calls).toEqual(['file', 'upload', 'done']);
  });

  it.each([
    ['an empty answer', ''],
    ['a plain-text answer', 'OK'],
  ])('takes the service at its status: %s after a 2xx is an upload done', async (_, body) => {
    vi.spyOn(api, 'cloudBackupFile').mockResolvedValue(new Uint8Array([1]).buffer);
    const done = vi.spyOn(api, 'cloudBackupDone').mockResolvedValue('2026-12-15 14:00:01');
    vi.stubGlobal('fetch', vi.fn(async () => new Response(body, { status: 200 })));
    await expect(uploadCloudBackup(ready)).resolves.toBe('2026-12-15 14:00:01');
    expect(done).toHaveBeenCalledTimes(1);
  });

  it('leaves the last-upload time alone when the service refuses the file', async () => {
    vi.spyOn(api, 'cloudBackupFile').mockResolvedValue(new Uint8Array([1]).buffer);
    const done = vi.spyOn(api, 'cloudBackupDone').mockResolvedValue('x');
    vi.stubGlobal('fetch', vi.fn(async () => new Response('{"error":"Storage full."}', { status: 507 })));
    await expect(uploadCloudBackup(ready)).rejects.toThrow('Storage full.');
    expect(done).not.toHaveBeenCalled();
  });
});

describe('backup labels', () => {
  it.each([
    [0, '1 KB'],
    [1_000, '1 KB'],
    [204_800, '200 KB'],
    [1_048_575, '1024 KB'],
    [1_048_576, '1.0 MB'],
    [5_347_737, '5.1 MB'],
  ])('a cloud backup of %i bytes is %s', (bytes, label) => {
    expect(sizeLabel(bytes)).toBe(label);
  });

  it('a backup file is always in megabytes', () => {
    expect(megabytesLabel(204_800)).toBe('0.2 MB');
  });

  it('a date is that local day, with its weekday', () => {
    expect(dateLabel('2026-12-14')).toMatch(/^Mon, 14 Dec,? 2026$/);
    expect(dateLabel('not a date')).toBe('not a date');
  });
});

describe('the cloud panel', () => {
  const listed: PanelState = { ...initialPanel, settings: ready, list: [{ date: '2026-12-14', uploaded: '', size: 1, outlet: '' }] };

  it('runs one action at a time; starting one drops the question and the old failure', () => {
    const asked = panelReducer({ ...listed, error: 'old' }, { type: 'select', date: '2026-12-14' });
    const restoring = panelReducer(asked, { type: 'start', busy: { kind: 'restore', date: '2026-12-14' } });
    expect(restoring).toMatchObject({ busy: { kind: 'restore' }, selected: null, error: '' });
    expect(panelReducer(restoring, { type: 'start', busy: { kind: 'upload' } })).toBe(restoring);
    expect(panelReducer(restoring, { type: 'select', date: '2026-12-14' })).toBe(restoring);
    expect(panelReducer(restoring, { type: 'failed', error: 'No cloud backup for that date.' })).toMatchObject({ busy: null, error: 'No cloud backup for that date.' });
  });
});
