import { AlertTriangle, Copy, RefreshCw } from 'lucide-react';
import QRCode from 'qrcode';
import { useEffect, useState } from 'react';
import { api } from '../../shared/api';
import { errorText } from '../../shared/errors';
import { useLanguage, useT } from '../../shared/i18n/language';
import type { LanInfo } from '../../shared/records';
import { useSession } from '../../shared/session';
import { useFeatures, useSettings } from '../../shared/settings';
import { useAction } from '../../shared/ui/action';
import { Button } from '../../shared/ui/controls';
import { Dialog } from '../../shared/ui/Dialog';
import { useToast } from '../../shared/ui/toast';
import { useLoad } from '../../shared/useLoad';
import { deviceAddresses, devicesLabel, unavailableReason } from './network';
import './settings.css';

interface Answer {
  info: LanInfo | null;
  /** The admission code the addresses carry, and the seconds it has left. */
  admit: string | null;
  admitSeconds: number | null;
  failure: string | null;
  qr: { waiter: string; kitchen: string } | null;
}

// The admission code lets devices in for ten minutes from when the counter
// first showed it, however often it is asked again. The dialog asks every
// minute, for the new code once strangers used the old one up, and again the
// moment the code it shows ends, so that the code on screen always lets a
// phone in.
const RENEW_ADMISSION_MS = 60_000;

function CopyAddress({ address }: { address: string }) {
  const t = useT();
  const toast = useToast();
  const copy = () =>
    navigator.clipboard?.writeText(address).then(
      () => toast(t('Link copied')),
      () => {},
    );
  return (
    <button type="button" className="settings-connect-address" title={t('Copy link')} onClick={copy}>
      {address} <Copy size={14} aria-hidden />
    </button>
  );
}

function ConnectContent() {
  const { t, tr } = useLanguage();
  const { captain, kot } = useFeatures();
  // Each try is asked afresh, with the waiting line shown meanwhile.
  const [attempt, setAttempt] = useState(0);
  // A failure is part of the answer: the dialog says why the phones cannot connect.
  const load = useLoad(
    `connect|${attempt}`,
    async (): Promise<Answer> => {
      try {
        const [info, admission] = await Promise.all([api.lanInfo(), api.lanAdmission()]);
        const addresses = deviceAddresses(info, admission.code);
        const qr = addresses
          ? {
              waiter: await QRCode.toDataURL(addresses.waiter, { margin: 1, width: 440 }),
              kitchen: await QRCode.toDataURL(addresses.kitchen, { margin: 1, width: 200 }),
            }
          : null;
        return { info, admit: admission.code, admitSeconds: admission.seconds, failure: null, qr };
      } catch (error) {
        return { info: null, admit: null, admitSeconds: null, failure: errorText(error), qr: null };
      }
    },
    { everyMs: RENEW_ADMISSION_MS },
  );
  const answer = load.data ?? null;
  const { reload } = load;
  useEffect(() => {
    const seconds = answer?.admitSeconds;
    if (seconds == null) return;
    const timer = setTimeout(() => void reload(), seconds * 1000);
    return () => clearTimeout(timer);
  }, [answer, reload]);

  if (!answer) return <p className="settings-connect-loading">{t('Loading…')}</p>;
  const addresses = deviceAddresses(answer.info, answer.admit);
  if (!addresses || !answer.qr) {
    const reason = unavailableReason(answer.info, answer.failure, t(devicesLabel(captain, kot).tab));
    return (
      <div className="settings-connect-off">
        <AlertTriangle size={36} aria-hidden />
        <h3>{t('Waiter app is not available')}</h3>
        <p role="alert">{answer.failure !== null ? reason.text : t(reason.text, reason.values)}</p>
        <Button onClick={() => setAttempt((n) => n + 1)}>
          <RefreshCw size={16} aria-hidden /> {t('Try again')}
        </Button>
      </div>
    );
  }
  return (
    <div className="settings-connect">
      <img className="settings-connect-qr" src={answer.qr.waiter} width={440} height={440} alt={t('Waiter app QR code')} />
      <CopyAddress address={addresses.waiter} />
      <ol className="settings-connect-steps">
        <li>{tr('Connect the phone to the {wifi}.', { wifi: <strong>{t('restaurant Wi-Fi')}</strong> })}</li>
        <li>{tr('Open the camera and {scan}.', { scan: <strong>{t('scan this code')}</strong> })}</li>
        <li>{tr("Log in with the waiter's {pin} (Staff page).", { pin: <strong>{t('PIN')}</strong> })}</li>
        <li>{tr('Tap {add} to keep it like an app.', { add: <strong>{t('Add to Home Screen')}</strong> })}</li>
      </ol>
      {kot ? (
        <div className="settings-connect-kds">
          <img src={answer.qr.kitchen} width={200} height={200} alt={t('Kitchen screen QR code')} />
          <div>
            <div className="settings-device-title">{t('Kitchen screen (KDS)')}</div>
            <CopyAddress address={addresses.kitchen} />
            <p className="settings-note">{t('Scan on the kitchen tablet / TV.')}</p>
          </div>
        </div>
      ) : null}
    </div>
  );
}

function TurnedOff() {
  const t = useT();
  const run = useAction();
  const { reload } = useSettings();
  const { user } = useSession();
  const mayTurnOn = user?.role === 'owner' || user?.role === 'manager';
  return (
    <div className="settings-connect-off">
      <h3>{t('Waiter app is turned off')}</h3>
      <p>{t('Waiters take orders on their phone over the restaurant Wi-Fi, and they show up here instantly.')}</p>
      {mayTurnOn ? (
        <Button
          variant="primary"
          onClick={() =>
            run(async () => {
              await api.saveSettings({ captain_enabled: '1' });
              await reload();
            }, t('Waiter app turned on'))
          }
        >
          {t('Turn on waiter app')}
        </Button>
      ) : (
        <p>{t('Ask the owner or manager to turn it on in Settings → Features.')}</p>
      )}
    </div>
  );
}

/** How a waiter's phone and the kitchen screen find this PC: codes to scan and addresses to type. */
export function ConnectDialog({ onClose }: { onClose: () => void }) {
  const t = useT();
  const { captain } = useFeatures();
  return (
    <Dialog title={t("Connect a waiter's phone")} width="medium" onClose={onClose}>
      {captain ? <ConnectContent /> : <TurnedOff />}
    </Dialog>
  );
}
