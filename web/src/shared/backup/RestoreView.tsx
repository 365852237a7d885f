import { useEffect, useState } from 'react';
import { api } from '../api';
import { errorText } from '../errors';
import { useT } from '../i18n/language';
import { listOf } from '../newest';
import { Button, Field, TextInput } from '../ui/controls';
import { CloudBackupPanel } from './CloudBackupPanel';
import { dateTimeLabel, megabytesLabel } from './labels';
import { restoreRefusalText } from './refusal';
import { RestoredNotice } from './RestoredNotice';
import type { BackupEntry, Restored } from '../records';
import './backup.css';

/**
 * Brings back a restaurant's data from the cloud or from a backup file.
 * `repeat` is set when this computer already holds data, which the restore
 * replaces (after a safety copy); `onRestored` gets the restored name.
 */
export function RestoreView({ repeat, onBack, onRestored }: { repeat: boolean; onBack: () => void; onRestored: (name: string) => void }) {
  const t = useT();
  const [entries, setEntries] = useState<BackupEntry[]>([]);
  const [unreadable, setUnreadable] = useState<string[]>([]);
  const [path, setPath] = useState('');
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState('');
  const [restored, setRestored] = useState<Restored | null>(null);

  useEffect(() => {
    let live = true;
    // Without a list a path can still be typed: a failure here shows nothing.
    api
      .listBackups()
      .then((answer) => {
        if (!live) return;
        const rows = listOf(answer);
        const list = rows.filter((row) => !row.unreadable);
        setEntries(list);
        setUnreadable(rows.filter((row) => row.unreadable).map((row) => row.path));
        if (list.length > 0) setPath(list[0].path);
      })
      .catch(() => {});
    return () => {
      live = false;
    };
  }, []);

  const restore = async () => {
    setBusy(true);
    setError('');
    try {
      const answer = await api.restoreBackup(path);
      if (answer.changed > 0) setRestored(answer);
      else onRestored(answer.name);
    } catch (failure) {
      setError(restoreRefusalText(t, errorText(failure)));
      setBusy(false);
    }
  };

  if (restored) {
    return (
      <section className="backup-restore" aria-labelledby="backup-restore-title">
        <h2 id="backup-restore-title">{t('Restore from a backup')}</h2>
        <RestoredNotice restored={restored} onContinue={() => onRestored(restored.name)} />
      </section>
    );
  }

  return (
    <section className="backup-restore" aria-labelledby="backup-restore-title">
      <h2 id="backup-restore-title">{t('Restore from a backup')}</h2>
      <p className="backup-note">
        {t("Bring back a restaurant's data from the Lumvaro cloud, or from a backup file (e.g. from a USB drive after changing the PC).")}
      </p>
      <div className="backup-box">
        <h3>{t('From the Lumvaro cloud')}</h3>
        <CloudBackupPanel setup onRestored={onRestored} />
      </div>
      <h3>{t('From a backup file')}</h3>
      {unreadable.map((folder) => (
        <p key={folder} className="backup-warn" role="status">
          {t('This backup folder could not be read: {folder}', { folder })}
        </p>
      ))}
      <div className="backup-files">
        {entries.length === 0 ? (
          <p className="backup-note">{t('No backups found in Documents/Lumvaro Backups. Paste the full path of a backup file below.')}</p>
        ) : (
          entries.map((entry) => (
            <button
              key={entry.path}
              type="button"
              className={entry.path === path ? 'backup-file backup-file-chosen' : 'backup-file'}
              aria-pressed={entry.path === path}
              onClick={() => setPath(entry.path)}
            >
              <span className="backup-file-text">
                <b>{dateTimeLabel(entry.modified * 1000)}</b>
                <small>{entry.path}</small>
              </span>
              <span className="backup-file-size">{megabytesLabel(entry.size)}</span>
            </button>
          ))
        )}
      </div>
      <Field label={t('Backup file path')}>
        <TextInput
          value={path}
          placeholder="/media/usb/Lumvaro/lumvaro-20260131-213000.db"
          onChange={(event) => setPath(event.target.value)}
        />
      </Field>
      {repeat ? <p className="backup-warn">{t('This replaces all current data. A safety backup of the current data is taken first.')}</p> : null}
      {error ? (
        <p className="backup-error" role="alert">
          {error}
        </p>
      ) : null}
      <div className="backup-actions">
        <Button variant="ghost" onClick={onBack}>
          {t('Back')}
        </Button>
        <Button variant="primary" disabled={!path.trim() || busy} onClick={() => void restore()}>
          {busy ? t('Restoring…') : t('Restore this backup')}
        </Button>
      </div>
    </section>
  );
}
