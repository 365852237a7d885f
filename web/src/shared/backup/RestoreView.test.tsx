// @vitest-environment jsdom
import { beforeEach, describe, expect, it } from 'vitest';
import { domRoot, settle, stubCommands } from '../testing';
import { buttons, field } from '../testQueries';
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
    // Each file readable is a button named by its time, its path and its size; the folder not read is none.
    expect(buttons(/\/media\/usb|Lumvaro Backups/, dom.container).map((b) => b.querySelector('small')?.textContent)).toEqual([
      '/home/asha/Documents/Lumvaro Backups/lumvaro-20261001-090000.db',
    ]);
    expect(field('Backup file path').value).toBe(
      '/home/asha/Documents/Lumvaro Backups/lumvaro-20261001-090000.db',
    );
    expect(dom.container.textContent).toContain('This backup folder could not be read: /media/usb/Lumvaro');
  });
});
