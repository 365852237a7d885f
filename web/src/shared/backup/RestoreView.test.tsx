// @vitest-environment jsdom
import { beforeEach, describe, expect, it } from 'vitest';
import { domRoot, settle, stubCommands } from '../testing';
import { RestoreView } from './RestoreView';

const dom = domRoot();

beforeEach(() => {
  stubCommands((command) => {
    if (command === 'list_backups') {
      return [
        { path: '/home/asha/Documents/Lumvaro Backups/lumvaro-20261001-090000.db', name: 'lumvaro-20261001-090000.db', size: 2048, modified: 1790000000 },
        { path: '/media/usb/Lumvaro', name: '', size: 0, modified: 0, unreadable: true },
      ];
    }
    if (command === 'get_settings') return {};
    return null;
  });
});

describe('the restore view', () => {
  it('offers the files it could read and names the folder it could not', async () => {
    await dom.render(<RestoreView repeat={false} onBack={() => {}} onRestored={() => {}} />);
    await settle();
    const files = [...dom.container.querySelectorAll('.backup-file')];
    expect(files.map((b) => b.querySelector('small')?.textContent)).toEqual([
      '/home/asha/Documents/Lumvaro Backups/lumvaro-20261001-090000.db',
    ]);
    expect(dom.container.querySelector<HTMLInputElement>('input[placeholder$=".db"]')?.value).toBe(
      '/home/asha/Documents/Lumvaro Backups/lumvaro-20261001-090000.db',
    );
    expect(dom.container.textContent).toContain('This backup folder could not be read: /media/usb/Lumvaro');
  });
});
