// @vitest-environment jsdom
import { beforeEach, describe, expect, it, vi } from 'vitest';
import { domRoot, jsonResponse, settle, typeInto } from '../testing';
import { button, clickAndSettle, field, maybeButton, maybeField } from '../testQueries';
import { CloudBackupPanel } from './CloudBackupPanel';

const dom = domRoot();
let settings: Record<string, string>;
let saved: unknown[];
let restoredWith: Uint8Array[];
let listAnswer: () => Response;
let restoreChanged: number;

const kFile = new Uint8Array([0x4c, 0x56, 1, 2, 3]);

beforeEach(() => {
  settings = { service_url: 'https://svc.example.in', cloud_backup_last: '2026-12-14 21:00:00' };
  saved = [];
  restoredWith = [];
  restoreChanged = 0;
  listAnswer = () => jsonResponse([{ date: '2026-12-14', uploaded: '2026-12-14T15:30:00Z', size: 204_800, outlet: 'Green Leaf' }]);
  vi.stubGlobal(
    'fetch',
    vi.fn(async (url: string, init: RequestInit) => {
      if (url === '/ipc/get_settings') return jsonResponse(settings);
      if (url === '/ipc/save_settings') {
        const { settings: values } = JSON.parse(new TextDecoder().decode(init.body as Uint8Array));
        saved.push(values);
        settings = { ...settings, ...values };
        return jsonResponse(null);
      }
      if (url === '/ipc/cloud_restore') {
        restoredWith.push(new Uint8Array(init.body as Uint8Array));
        return jsonResponse({ name: 'Green Leaf', changed: restoreChanged });
      }
      if (url === 'https://svc.example.in/api/backup/list') return listAnswer();
      if (url === 'https://svc.example.in/api/backup/download') return new Response(kFile, { status: 200 });
      return jsonResponse(null);
    }),
  );
});

const text = () => dom.container.textContent ?? '';

describe('the cloud backup panel', () => {
  it('asks for the account key, saves it trimmed, forgets what was typed and lists the backups', async () => {
    await dom.render(<CloudBackupPanel setup={false} onRestored={() => {}} />);
    await settle();
    expect(text()).toContain('Enter the account key first.');
    await typeInto(field(/^Account key/), '  acct-42  ');
    await clickAndSettle(button('Save key'));
    expect(saved).toEqual([{ account_key: 'acct-42' }]);
    expect(maybeField(/^Account key/)).toBeNull();
    expect(text()).not.toContain('acct-42');
    expect(text()).toContain('Mon, 14 Dec');
    expect(text()).toContain('200 KB · Green Leaf');
    expect(text()).toContain('Last cloud backup: 2026-12-14 21:00:00');
  });

  it("shows a refused list's own text and no rows", async () => {
    settings.account_key = 'acct-42';
    listAnswer = () => jsonResponse({ error: 'This account is paused.' }, 403);
    await dom.render(<CloudBackupPanel setup={false} onRestored={() => {}} />);
    await settle();
    expect(text()).toContain('This account is paused.');
    expect(maybeButton(/^Restore the backup from /)).toBeNull();
  });

  it('in the set-up wizard: no upload, the short question, and the downloaded bytes go to the program unchanged', async () => {
    settings.account_key = 'acct-42';
    const onRestored = vi.fn();
    await dom.render(<CloudBackupPanel setup onRestored={onRestored} />);
    await settle();
    expect(maybeButton('Back up to cloud now')).toBeNull();
    await clickAndSettle(button(/^Restore the backup from /));
    expect(text()).toMatch(/Restore the backup from Mon, 14 Dec,? 2026\?/);
    expect(text()).not.toContain('Replace ALL data');
    await clickAndSettle(button('Yes, restore'));
    expect(restoredWith).toEqual([kFile]);
    expect(onRestored).toHaveBeenCalledWith('Green Leaf');
  });

  it('says how many values the restore changed to fit before the page starts afresh', async () => {
    settings.account_key = 'acct-42';
    restoreChanged = 2;
    const onRestored = vi.fn();
    await dom.render(<CloudBackupPanel setup onRestored={onRestored} />);
    await settle();
    await clickAndSettle(button(/^Restore the backup from /));
    await clickAndSettle(button('Yes, restore'));
    expect(text()).toContain(
      "Green Leaf is restored. To fit Lumvaro's limits, 2 values from the backup were changed; the audit log lists each one.",
    );
    expect(onRestored).not.toHaveBeenCalled();
    await clickAndSettle(button('Continue'));
    expect(onRestored).toHaveBeenCalledWith('Green Leaf');
  });
});
