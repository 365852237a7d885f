import { RefreshCw } from 'lucide-react';
import { api } from '../../shared/api';
import { errorText } from '../../shared/errors';
import { useT } from '../../shared/i18n/language';
import { useSettings } from '../../shared/settings';
import { Button, Switch } from '../../shared/ui/controls';
import { useToast } from '../../shared/ui/toast';
import { APP_VERSION, type UpdateState } from '../../shared/update';
import { SettingsCard } from './parts';

/** The program's version, what the update flow last found, and the switch for automatic installs. */
export function UpdateCard({ state }: { state: UpdateState }) {
  const t = useT();
  const toast = useToast();
  const { settings, reload } = useSettings();
  const { update, phase, lastChecked, required } = state;
  const on = settings.auto_update !== '0' || required;

  const status = update
    ? t('Lumvaro {version} is ready to install', { version: update.version })
    : lastChecked
      ? t('Up to date · checked at {time}', { time: lastChecked.toLocaleTimeString('en-IN', { hour: 'numeric', minute: '2-digit' }) })
      : t('Updates are checked automatically when the internet is on.');

  const check = async () => {
    if (!navigator.onLine) return toast(t('No internet. Connect and try again.'), 'error');
    if (!(await state.checkNow())) toast(t('Lumvaro is up to date'));
  };

  const setAuto = async (next: boolean) => {
    try {
      await api.saveSettings({ auto_update: next ? '1' : '0' });
      await reload();
      toast(next ? t('Updates install automatically when the restaurant is quiet') : t('Updates install only when you click Update now'));
    } catch (error) {
      toast(errorText(error), 'error');
    }
  };

  return (
    <SettingsCard title={t('Updates')}>
      <div className="settings-switch">
        <div>
          <div className="settings-switch-title">
            {t('App version')} {APP_VERSION}
          </div>
          <div className="settings-switch-text">{status}</div>
        </div>
        {update ? (
          <Button variant="primary" onClick={() => state.openDialog()}>
            {t('Update now')}
          </Button>
        ) : (
          <Button disabled={phase === 'checking'} onClick={() => void check()}>
            <RefreshCw size={16} className={phase === 'checking' ? 'settings-spin' : undefined} aria-hidden /> {t('Check for updates')}
          </Button>
        )}
      </div>
      <div className="settings-switch">
        <div>
          <div className="settings-switch-title">{t('Install updates automatically')}</div>
          <div className="settings-switch-text">
            {required
              ? t('Lumvaro requires this update; it installs at the next quiet moment.')
              : t('When no bill is open and nobody has used Lumvaro for 10 minutes. You get a 60-second warning and can postpone it.')}
          </div>
        </div>
        <Switch on={on} disabled={required} label={t('Install updates automatically')} onChange={(next) => void setAuto(next)} />
      </div>
    </SettingsCard>
  );
}
