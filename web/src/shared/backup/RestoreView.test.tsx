// @vitest-environment jsdom
import { beforeEach, describe, expect, it, vi } from 'vitest';
import { domRoot, settle, stubCommands } from '../testing';
import { button, buttons, clickAndSettle, field, maybeButton } from '../testQueries';
import { RestoreView } from './RestoreView';
import type { Restored } from '../records';

const dom = domRoot();
let settings: Record<string, string>;
let restored: Restored;

beforeEach(() => {
  settings = {};
  restored = { name: 'Hotel Surya', changed: 0 };
  stubCommands((command) => {
    if (command === 'list_backups') {
      return [
        { path: '/home/asha/Documents/Lumvaro Backups/lumvaro-20261001-090000.db', name: 'lumvaro-20261001-090000.db', size: 2048, modified: 1790000000 },
        { path: '/media/usb/Lumvaro', name: '', size: 0, modified: 0, unreadable: true },
      ];
    }
    if (command === 'get_settings') return settings;
    if (command === 'restore_backup') return restored;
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

  // A backup of an earlier version may hold values changed to fit: the owner
  // reads how many before the page starts afresh; a restore that changed
  // nothing starts it at once.
  it.each([
    { language: 'en', changed: 3, says: "Hotel Surya is restored. To fit Lumvaro's limits, 3 values from the backup were changed; the audit log lists each one.", next: 'Continue' },
    { language: 'en', changed: 1, says: "Hotel Surya is restored. To fit Lumvaro's limits, 1 value from the backup was changed; the audit log lists each one.", next: 'Continue' },
    { language: 'mr', changed: 1, says: 'Hotel Surya चा डेटा परत आला. Lumvaro च्या मर्यादेत बसवण्यासाठी बॅकअपमधील 1 नोंदीत बदल केला; प्रत्येक बदल ऑडिट लॉगमध्ये दिसेल.', next: 'पुढे चला' },
    { language: 'mr', changed: 12, says: 'Hotel Surya चा डेटा परत आला. Lumvaro च्या मर्यादेत बसवण्यासाठी बॅकअपमधील 12 नोंदींमध्ये बदल केले; प्रत्येक बदल ऑडिट लॉगमध्ये दिसेल.', next: 'पुढे चला' },
    { language: 'en', changed: 0, says: null, next: null },
  ])('after a restore that changed $changed values ($language)', async ({ language, changed, says, next }) => {
    settings = { language };
    restored = { name: 'Hotel Surya', changed };
    const onRestored = vi.fn();
    await dom.render(<RestoreView repeat onBack={() => {}} onRestored={onRestored} />);
    await settle();
    await clickAndSettle(button(language === 'mr' ? 'हा बॅकअप परत आणा' : 'Restore this backup'));
    const notices = () =>
      [...dom.container.querySelectorAll('[role="status"]')].map((status) => status.textContent).filter((text) => text?.startsWith('Hotel Surya'));
    if (says === null || next === null) {
      expect(onRestored).toHaveBeenCalledWith('Hotel Surya');
      expect(notices()).toEqual([]);
      return;
    }
    expect(notices()).toEqual([says]);
    expect(onRestored).not.toHaveBeenCalled();
    expect(maybeButton(language === 'mr' ? 'हा बॅकअप परत आणा' : 'Restore this backup')).toBeNull();
    await clickAndSettle(button(next));
    expect(onRestored).toHaveBeenCalledWith('Hotel Surya');
  });
});
