import { useCallback, useEffect, useReducer, useState } from 'react';
import { api } from '../api';
import { errorText } from '../errors';
import { useT } from '../i18n/language';
import { LoadSequence } from '../newest';
import { accountKeyOf } from '../service';
import { useSettings } from '../settings';
import { useLatest } from '../useLatest';
import { Button, Field, TextInput } from '../ui/controls';
import { listCloudBackups, restoreCloudBackup, uploadCloudBackup } from './cloud';
import { dateLabel, dateTimeLabel, sizeLabel } from './labels';
import { initialPanel, panelReducer } from './panel';
import { restoreRefusalText } from './refusal';
import { RestoredNotice } from './RestoredNotice';
import type { Restored } from '../records';
import './backup.css';

/** Where the owner types the account key; once saved it is never shown again. */
function AccountKeyEntry({ onSaved }: { onSaved: () => void }) {
  const t = useT();
  const { reload } = useSettings();
  const [key, setKey] = useState('');
  const [error, setError] = useState('');
  const [saving, setSaving] = useState(false);
  const save = async () => {
    setSaving(true);
    setError('');
    try {
      await api.saveSettings({ account_key: key.trim() });
      setKey('');
      // The page's settings change too, so the online cycle starts again with the key.
      await reload();
      onSaved();
    } catch (failure) {
      setError(t(errorText(failure)));
    } finally {
      setSaving(false);
    }
  };
  return (
    <form
      className="backup-key"
      onSubmit={(event) => {
        event.preventDefault();
        if (key.trim() && !saving) void save();
      }}
    >
      <Field label={t('Account key')} hint={t('From your Lumvaro account. Keep it secret: it opens your cloud backups.')}>
        <TextInput type="password" autoComplete="off" value={key} onChange={(event) => setKey(event.target.value)} />
      </Field>
      <Button type="submit" variant="primary" disabled={!key.trim() || saving}>
        {t('Save key')}
      </Button>
      {error ? <p className="backup-error">{error}</p> : null}
    </form>
  );
}

/**
 * The account's cloud backups: upload now (outside the set-up wizard), the
 * list, and a restore behind a confirmation. `onRestored` gets the restored
 * restaurant's name.
 */
export function CloudBackupPanel({ setup, onRestored }: { setup: boolean; onRestored: (name: string) => void }) {
  const t = useT();
  const [state, dispatch] = useReducer(panelReducer, initialPanel);
  const [sequence] = useState(() => new LoadSequence());
  const restored = useLatest(onRestored);
  const [notice, setNotice] = useState<Restored | null>(null);

  const load = useCallback(async () => {
    const ticket = sequence.begin();
    dispatch({ type: 'opened' });
    let settings;
    try {
      settings = (await api.getSettings()) ?? {};
    } catch (failure) {
      if (sequence.isNewest(ticket)) dispatch({ type: 'failed', error: t(errorText(failure)) });
      return;
    }
    if (!sequence.isNewest(ticket)) return;
    dispatch({ type: 'settings', settings });
    if (!accountKeyOf(settings)) return;
    try {
      const list = await listCloudBackups(settings);
      if (sequence.isNewest(ticket)) dispatch({ type: 'listed', list });
    } catch (failure) {
      if (sequence.isNewest(ticket)) dispatch({ type: 'failed', error: t(errorText(failure)) });
    }
  }, [sequence, t]);

  useEffect(() => {
    void load();
  }, [load]);

  const { settings, list, busy, selected, error } = state;
  if (!settings) return null;
  if (notice) return <RestoredNotice restored={notice} onContinue={() => restored.current(notice.name)} />;

  const upload = async () => {
    dispatch({ type: 'start', busy: { kind: 'upload' } });
    try {
      await uploadCloudBackup(settings);
      dispatch({ type: 'done' });
      await load();
    } catch (failure) {
      dispatch({ type: 'failed', error: t(errorText(failure)) });
    }
  };
  const restore = async (date: string) => {
    dispatch({ type: 'start', busy: { kind: 'restore', date } });
    try {
      const answer = await restoreCloudBackup(settings, date);
      dispatch({ type: 'done' });
      if (answer.changed > 0) setNotice(answer);
      else restored.current(answer.name);
    } catch (failure) {
      dispatch({ type: 'failed', error: restoreRefusalText(t, errorText(failure)) });
    }
  };

  if (!accountKeyOf(settings)) {
    return (
      <div className="backup-panel">
        <p className="backup-note">{t('Cloud backups belong to your Lumvaro account. Enter the account key first.')}</p>
        <AccountKeyEntry onSaved={() => void load()} />
        {error ? <p className="backup-error">{error}</p> : null}
      </div>
    );
  }

  const last = settings.cloud_backup_last?.trim();
  return (
    <div className="backup-panel">
      {setup ? null : (
        <div className="backup-line">
          <span>
            {t('Last cloud backup:')} <b>{last || t('never')}</b>
          </span>
          <Button variant="primary" disabled={busy !== null} onClick={() => void upload()}>
            {busy?.kind === 'upload' ? t('Uploading…') : t('Back up to cloud now')}
          </Button>
        </div>
      )}
      {error ? (
        <p className="backup-error" role="alert">
          {error}
        </p>
      ) : list.length === 0 ? (
        <p className="backup-note">{t('This account has no cloud backups yet.')}</p>
      ) : (
        <ul className="backup-cloud-list" aria-label={t('Cloud backups')}>
          {list.map((entry) => {
            const day = dateLabel(entry.date);
            const chosen = selected === entry.date;
            const restoring = busy?.kind === 'restore' && busy.date === entry.date;
            const details = [t('Saved {time}', { time: dateTimeLabel(entry.uploaded) }), sizeLabel(entry.size)];
            if (entry.outlet) details.push(entry.outlet);
            return (
              <li key={entry.date} className={chosen ? 'backup-row backup-row-chosen' : 'backup-row'}>
                <div className="backup-row-main">
                  <div className="backup-row-text">
                    <b>{day}</b>
                    <small>{details.join(' · ')}</small>
                  </div>
                  {chosen ? null : (
                    <Button
                      disabled={busy !== null}
                      aria-label={restoring ? undefined : t('Restore the backup from {date}', { date: day })}
                      onClick={() => dispatch({ type: 'select', date: entry.date })}
                    >
                      {restoring ? t('Restoring…') : t('Restore')}
                    </Button>
                  )}
                </div>
                {chosen ? (
                  <div className="backup-confirm">
                    <span>
                      {setup
                        ? t('Restore the backup from {date}?', { date: day })
                        : t('Replace ALL data on this PC with the cloud backup from {date}? A safety backup of the current data is taken first.', {
                            date: day,
                          })}
                    </span>
                    <Button variant="ghost" onClick={() => dispatch({ type: 'select', date: null })}>
                      {t('Cancel')}
                    </Button>
                    <Button variant="primary" onClick={() => void restore(entry.date)}>
                      {t('Yes, restore')}
                    </Button>
                  </div>
                ) : null}
              </li>
            );
          })}
        </ul>
      )}
    </div>
  );
}
