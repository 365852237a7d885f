import { ShieldAlert, Smartphone } from 'lucide-react';
import QRCode from 'qrcode';
import { useState } from 'react';
import { api } from '../../shared/api';
import { useT } from '../../shared/i18n/language';
import type { LanInfo } from '../../shared/records';
import { useFeatures } from '../../shared/settings';
import { useAction } from '../../shared/ui/action';
import { Button } from '../../shared/ui/controls';
import { Loaded } from '../../shared/ui/Loaded';
import { useLoad } from '../../shared/useLoad';
import { deviceAddresses, devicesLabel, firewallBlocks, offNote } from './network';
import { ChoiceSetting, SaveBar, SettingsCard, TextSetting, type SettingsForm } from './parts';
import { sections, valueOf } from './schema';

const kQrSize = 170;

interface Shown {
  info: LanInfo | null;
  /** The pictures drawn from this answer's addresses; none for an answer without them. */
  qr: { waiter: string; kitchen: string } | null;
}

function DeviceCard({ qr, title, address, help, alt }: { qr: string; title: string; address: string; help: string; alt: string }) {
  return (
    <div className="settings-device">
      <img src={qr} width={kQrSize} height={kQrSize} alt={alt} />
      <div>
        <div className="settings-device-title">{title}</div>
        <div className="settings-address">{address}</div>
        <p className="settings-note">{help}</p>
      </div>
    </div>
  );
}

export function DevicesTab({ settings }: { settings: SettingsForm }) {
  const t = useT();
  const run = useAction();
  const { captain, kot } = useFeatures();
  const [fixing, setFixing] = useState(false);
  // Asked when the tab opens; a failure says so with Try again above the "off" note.
  const lan = useLoad(
    'devices',
    async (): Promise<Shown> => {
      const info = await api.lanInfo();
      const addresses = deviceAddresses(info);
      const qr = addresses
        ? {
            waiter: await QRCode.toDataURL(addresses.waiter, { margin: 1, width: kQrSize }),
            kitchen: await QRCode.toDataURL(addresses.kitchen, { margin: 1, width: kQrSize }),
          }
        : null;
      return { info, qr };
    },
    { refreshOnChange: false },
  );

  const allow = async () => {
    setFixing(true);
    const done = await run(async () => {
      await api.allowFirewall();
      return true;
    }, t('Phones can now reach Lumvaro'));
    setFixing(false);
    if (done) await lan.reload();
  };

  const shown = lan.data ?? { info: null, qr: null };
  const { info, qr } = shown;
  const addresses = deviceAddresses(info);
  const note = offNote(info);
  return (
    <div className="settings-cards">
      <SettingsCard title={t('{what} (over restaurant Wi-Fi, no internet)', { what: t(devicesLabel(captain, kot).what) })}>
        <Loaded load={lan}>{() => null}</Loaded>
        {addresses && qr ? (
          <div className="settings-devices">
            {captain ? (
              <DeviceCard
                qr={qr.waiter}
                alt={t('Waiter app QR code')}
                title={t('Captain app (waiters)')}
                address={addresses.waiter}
                help={
                  kot
                    ? t('Waiters scan this on their phone, log in with their PIN, take orders and send KOTs.')
                    : t('Waiters scan this on their phone, log in with their PIN and take orders.')
                }
              />
            ) : null}
            {kot ? (
              <DeviceCard
                qr={qr.kitchen}
                alt={t('Kitchen screen QR code')}
                title={t('Kitchen display (KDS)')}
                address={addresses.kitchen}
                help={t('Open on a tablet/TV in the kitchen. New KOTs appear with a beep; mark them Ready.')}
              />
            ) : null}
          </div>
        ) : (
          <p className="settings-warn" role="status">
            <Smartphone size={16} aria-hidden /> {t(note.text, note.values)}
          </p>
        )}
        {firewallBlocks(info) ? (
          <div className="settings-danger" role="alert">
            <ShieldAlert size={18} aria-hidden />
            <div>
              <strong>{t('The firewall is blocking phones.')}</strong>{' '}
              {t("The QR code won't open until Lumvaro is allowed. Click Allow and enter the administrator password when the system asks.")}
            </div>
            <Button variant="primary" disabled={fixing} onClick={allow}>
              {fixing ? t('Waiting for the administrator password…') : t('Allow on Wi-Fi')}
            </Button>
          </div>
        ) : null}
        <details className="settings-help">
          <summary>{t("Phone can't open the link?")}</summary>
          <ul>
            <li>{t("The phone and this PC must be on the same Wi-Fi — not a guest network, and the phone's mobile data alone won't work.")}</li>
            <li>{t('If this PC runs a firewall (ufw), it must allow the port in the address above (TCP).')}</li>
            <li>
              {t(
                "Some routers stop devices on the Wi-Fi from talking to each other. If the router has \"AP isolation\" or \"client isolation\", turn it off in the router's settings.",
              )}
            </li>
            <li>{t('If this PC has a VPN on, turn it off, then reopen this tab — the address in the QR code may change.')}</li>
            <li>{t("Type the address shown above into the phone's browser to check it, exactly as shown (http, not https).")}</li>
          </ul>
        </details>
      </SettingsCard>
      <SettingsCard title={t('Local server')}>
        <div className="settings-columns">
          <ChoiceSetting
            settings={settings}
            name="lan_enabled"
            label={t('Local server')}
            shown={valueOf(settings.form, 'lan_enabled')}
            options={[
              ['1', t('On')],
              ['0', t('Off')],
            ]}
          />
          <TextSetting settings={settings} name="lan_port" label={t('Port')} type="number" />
        </div>
        {/* The program moves the server as it saves; the answer after it shows where it went. */}
        <SaveBar settings={settings} keys={sections.server} onSaved={() => void lan.reload()} />
      </SettingsCard>
    </div>
  );
}
