import { useEffect, useState } from 'react';
import { api } from '../../../shared/api';
import { useLanguage } from '../../../shared/i18n/language';
import { useSettings } from '../../../shared/settings';
import { useQr } from '../../../shared/ui/useQr';
import { bizOf, firstWord, networkPrinter, summaryTables, type WizardState } from '../wizard';
import { StepHead } from './parts';

export function DoneStep({ state }: { state: WizardState }) {
  const t = useLanguage().t;
  const name = firstWord(state.ownerName);
  const tables = summaryTables(state);
  const [waiterLink, setWaiterLink] = useState<string | null>(null);
  const png = useQr(waiterLink, 140);
  const { settings } = useSettings();
  const backupsOn = settings.auto_backup !== '0';
  // The folder the program itself will write to, asked of it rather than guessed here.
  const [backupFolder, setBackupFolder] = useState<string | null>(null);

  useEffect(() => {
    if (!backupsOn) return;
    let live = true;
    api.backupFolder().then(
      (folder) => live && setBackupFolder(folder),
      () => {},
    );
    return () => {
      live = false;
    };
  }, [backupsOn]);

  useEffect(() => {
    if (!state.captain) return;
    let live = true;
    api.lanInfo().then(
      (info) => {
        if (live && info?.running && info.ip) setWaiterLink(`http://${info.ip}:${info.port}/`);
      },
      () => {},
    );
    return () => {
      live = false;
    };
  }, [state.captain]);

  const host = networkPrinter(state.printer);
  const rows: Array<[string, string]> = [
    [t('Restaurant'), state.details.restaurant_name],
    [t('Type'), t(bizOf(state.biz).title)],
    [t('Kitchen tickets (KOT)'), state.kot ? t('On') : t('Off — simple billing')],
    [t('Captains / waiter app'), state.captain ? t('On') : t('Off')],
    [t('Menu'), t('{n} {n|item|items}', { n: state.itemCount })],
    ...(tables > 0 ? [[t('Tables'), t('{n} {n|table|tables}', { n: tables })] as [string, string]] : []),
    [t('Printer'), host ? t('Network {host}', { host }) : t('Print dialog')],
    [t('UPI QR'), state.upiId.trim() || t('Not set')],
    [t('Daily backup'), !backupsOn ? t('Off') : backupFolder ? t('On ({folder})', { folder: backupFolder }) : t('On')],
  ];
  return (
    <section>
      <StepHead
        title={name ? t("You're all set, {name}!", { name }) : t("You're all set!")}
        text={state.firstRun ? t('Log in with your new PIN and create your first bill.') : t('Your changes are saved.')}
      />
      <div className="wizard-split">
        <dl className="wizard-summary">
          {rows.map(([label, value]) => (
            <div key={label}>
              <dt>{label}</dt>
              <dd>{value}</dd>
            </div>
          ))}
        </dl>
        {waiterLink && png ? (
          <figure className="wizard-qr">
            <img src={png} width={140} height={140} alt={t('Waiter app')} />
            <figcaption>
              <strong>{t('Waiter app')}</strong>
              <span className="wizard-select">{waiterLink}</span>
              <span>{t('Waiters scan this on the restaurant Wi-Fi.')}</span>
            </figcaption>
          </figure>
        ) : null}
      </div>
      <p className="wizard-muted">{t('You can change everything later in Settings, or run this setup again from Settings → Restaurant.')}</p>
    </section>
  );
}
