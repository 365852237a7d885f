import { useEffect, useState } from 'react';
import { api } from '../../shared/api';
import { CloudBackupPanel } from '../../shared/backup/CloudBackupPanel';
import { dateTimeLabel } from '../../shared/backup/labels';
import { RestoreView } from '../../shared/backup/RestoreView';
import { useT } from '../../shared/i18n/language';
import { useSettings } from '../../shared/settings';
import { useAction } from '../../shared/ui/action';
import { Button } from '../../shared/ui/controls';
import { ChoiceSetting, SaveBar, SettingsCard, TextSetting, type SettingsForm } from './parts';
import { sections } from './schema';

/**
 * After a restore nothing of the old data may linger: no session, no cached
 * screen, no timer. A full reload starts the page afresh at the PIN screen.
 */
function reloadPage() {
  window.location.reload();
}

function BackupNowCard({ lastBackup, onRestore }: { lastBackup: string; onRestore: () => void }) {
  const t = useT();
  const run = useAction();
  const { reload } = useSettings();
  // The stored time as the tab opened; after "Backup now", this computer's own clock.
  const [shown, setShown] = useState(lastBackup);
  const backUp = async () => {
    const path = await run(() => api.backupDatabase());
    if (path === undefined) return;
    setShown(dateTimeLabel(new Date()));
    window.alert(`${t('Backup saved to:')}\n${path}`);
    // The program stored the new time: the tab, opened again, shows it.
    await reload().catch(() => {});
  };
  return (
    <SettingsCard title={t('Backup now')}>
      <p>
        {t('Last backup:')} <b>{shown || t('never')}</b>
      </p>
      <div className="settings-row">
        <Button variant="primary" onClick={() => void backUp()}>
          {t('Backup now')}
        </Button>
        <Button onClick={onRestore}>{t('Restore from a backup…')}</Button>
      </div>
      <p className="settings-note">
        {t('Save settings first if you changed the folder. To restore, close Lumvaro and replace lumvaro.db in the app data folder with a backup file.')}
      </p>
    </SettingsCard>
  );
}

/** Automatic backups, a backup by hand, and the cloud copies. */
export function BackupTab({ settings }: { settings: SettingsForm }) {
  const t = useT();
  const [lastBackup] = useState(() => settings.form.last_backup ?? '');
  const [restoring, setRestoring] = useState(false);
  // Where backups go while the folder setting is empty, as the program itself decides it.
  const [standardFolder, setStandardFolder] = useState<string | null>(null);
  useEffect(() => {
    let live = true;
    api.backupFolder('').then(
      (folder) => live && typeof folder === 'string' && setStandardFolder(folder),
      () => {},
    );
    return () => {
      live = false;
    };
  }, []);
  if (restoring) return <RestoreView repeat onBack={() => setRestoring(false)} onRestored={reloadPage} />;
  return (
    <div className="settings-cards settings-backup">
      <SettingsCard title={t('Automatic backup')}>
        <ChoiceSetting
          settings={settings}
          name="auto_backup"
          label={t('Daily backup when Lumvaro starts')}
          options={[
            ['1', t('On (recommended)')],
            ['0', t('Off')],
          ]}
        />
        <TextSetting
          settings={settings}
          name="backup_dir"
          label={t('Backup folder')}
          placeholder={standardFolder ?? ''}
          hint={
            standardFolder
              ? t('Empty = {folder}. Use a USB drive or a synced folder for safety, e.g. a folder on the USB drive under /media.', {
                  folder: standardFolder,
                })
              : t('Use a USB drive or a synced folder for safety, e.g. a folder on the USB drive under /media.')
          }
        />
        <ChoiceSetting
          settings={settings}
          name="backup_keep"
          label={t('Keep last')}
          options={[7, 15, 30, 60, 90].map((n) => [String(n), t('{n} {n|backup|backups}', { n })] as const)}
        />
        <SaveBar settings={settings} keys={sections.backup} />
      </SettingsCard>
      <BackupNowCard lastBackup={lastBackup} onRestore={() => setRestoring(true)} />
      <SettingsCard title={t('Cloud backup')}>
        <ChoiceSetting
          settings={settings}
          name="cloud_backup"
          label={t('Back up to the Lumvaro cloud')}
          hint={t(
            'A copy is made every few hours while Lumvaro is open and online. It is encrypted on this computer with your account key, so only a computer with that key can open it. The cloud keeps the last 30 days.',
          )}
          options={[
            ['1', t('On (recommended)')],
            ['0', t('Off')],
          ]}
        />
        <SaveBar settings={settings} keys={sections.cloud} />
        <CloudBackupPanel setup={false} onRestored={reloadPage} />
      </SettingsCard>
    </div>
  );
}
