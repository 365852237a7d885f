import { Copy, ExternalLink, Printer, RefreshCw, WifiOff } from 'lucide-react';
import { useEffect, useState } from 'react';
import { api } from '../../shared/api';
import { shellOpener } from '../../shared/bridge';
import { useLanguage } from '../../shared/i18n/language';
import { localeOf } from '../../shared/i18n/translate';
import { kTabPublishDelayMs, printTableCard, publishMenu, qrMenuOn, schedulePublish, unpublishMenu } from '../../shared/qrmenu';
import { accountKeyOf, httpsAddress } from '../../shared/service';
import { useSettings } from '../../shared/settings';
import { useAction } from '../../shared/ui/action';
import { Button, Switch } from '../../shared/ui/controls';
import { useQr } from '../../shared/ui/useQr';
import { SaveBar, SettingsCard, TextSetting, type SettingsForm } from './parts';
import { sections } from './schema';

/** Saved settings the published menu shows: a change of one is published by itself. */
export const kShownOnMenu = [
  'restaurant_name',
  'address',
  'phone',
  'review_url',
  'fssai',
  'gstin',
  'gst_enabled',
  'menu_about',
  'menu_hours',
  'menu_map_url',
  'menu_instagram',
] as const;

/** The published menu's state, its table card, and the texts only the menu shows. */
export function QrMenuSettings({ settings }: { settings: SettingsForm }) {
  const { t, lang } = useLanguage();
  const run = useAction();
  const { settings: saved, reload } = useSettings();
  const [working, setWorking] = useState(false);
  const hasKey = accountKeyOf(saved) !== '';
  const online = qrMenuOn(saved);
  // Only an https address is shown, opened or printed, and only ever as text.
  const url = httpsAddress(saved.menu_url) ?? '';
  const publishedAt = Date.parse(saved.menu_published_at ?? '');
  const error = saved.menu_error ?? '';

  const preview = useQr(url || null, 260);

  // On opening the tab, and whenever a text the menu shows was saved (here or elsewhere).
  const shownOnMenu = kShownOnMenu.map((key) => saved[key] ?? '').join('\u0000');
  useEffect(() => {
    if (online) schedulePublish(kTabPublishDelayMs);
  }, [online, shownOnMenu]);

  const busy = async (action: () => Promise<void>, done: string) => {
    setWorking(true);
    const succeeded = await run(async () => {
      await action();
      return true;
    }, done);
    // A half-done switch still shows what it left stored (on, but not yet published).
    if (!succeeded) await reload().catch(() => {});
    setWorking(false);
  };
  const switchTo = (on: boolean) =>
    busy(
      async () => {
        if (on) {
          await api.saveSettings({ menu_enabled: '1' });
          await publishMenu(await api.getSettings(), true);
        } else {
          if (saved.menu_url) await unpublishMenu(saved);
          await api.saveSettings({ menu_enabled: '0' });
        }
        await reload();
      },
      on ? t('QR menu is online') : t('QR menu is offline'),
    );
  const updateNow = () =>
    busy(async () => {
      await publishMenu(saved, true);
      await reload();
    }, t('Menu updated online'));
  const copyLink = () => run(() => navigator.clipboard.writeText(url), t('Link copied'));

  return (
    <div className="settings-cards settings-qrmenu">
      <SettingsCard
        title={t('QR menu')}
        tools={<Switch on={saved.menu_enabled === '1'} label={t('QR menu')} disabled={working || !hasKey} onChange={(on) => void switchTo(on)} />}
      >
        <p className="settings-note">
          {t(
            'Customers scan the QR code on the table and see your full menu with prices on their phone — no app, no ordering. It updates by itself when you change the menu.',
          )}
        </p>
        {!hasKey ? (
          <p className="settings-warn" role="status">
            <WifiOff size={16} aria-hidden /> {t('The QR menu needs your Lumvaro account key (Settings → Backup) and an internet connection.')}
          </p>
        ) : null}
        {online && url ? (
          <div className="settings-qrmenu-live">
            {preview ? <img className="settings-qrmenu-qr" src={preview} alt={t('QR code of the menu')} /> : <div className="settings-qrmenu-qr" />}
            <div className="settings-grow">
              <div className="settings-address">{url}</div>
              {Number.isFinite(publishedAt) ? (
                <p className="settings-note">
                  {t('Updated {time}', {
                    time: new Date(publishedAt).toLocaleString(localeOf(lang), { dateStyle: 'medium', timeStyle: 'short' }),
                  })}
                </p>
              ) : null}
              {error ? <p className="settings-qrmenu-error">{t('Last update failed: {error}', { error })}</p> : null}
              <div className="settings-row">
                <Button variant="primary" onClick={() => void run(() => printTableCard(saved, t('Scan to see our menu')))}>
                  <Printer size={16} aria-hidden /> {t('Print table card')}
                </Button>
                <Button onClick={() => void run(() => shellOpener.openUrl(url))}>
                  <ExternalLink size={16} aria-hidden /> {t('Open menu')}
                </Button>
                <Button onClick={() => void copyLink()}>
                  <Copy size={16} aria-hidden /> {t('Copy link')}
                </Button>
                <Button disabled={working} onClick={() => void updateNow()}>
                  <RefreshCw size={16} aria-hidden /> {t('Update now')}
                </Button>
              </div>
              <p className="settings-note">
                {t('The link never changes, so printed QR codes keep working. Print the card on A4 / A5 and put it in a table stand.')}
              </p>
            </div>
          </div>
        ) : null}
      </SettingsCard>
      <SettingsCard title={t('Shown on the menu')}>
        <p className="settings-note">
          {t('Name, address, phone, FSSAI, GSTIN and the Google review link come from Settings → Restaurant and Billing & offers.')}
        </p>
        <TextSetting
          settings={settings}
          name="menu_about"
          label={t('About the restaurant')}
          hint={t('One or two lines, e.g. Authentic Maharashtrian thali since 1998')}
          maxLength={300}
        />
        <div className="settings-columns">
          <TextSetting settings={settings} name="menu_hours" label={t('Opening hours')} placeholder={t('11 am – 11 pm, all days')} />
          <TextSetting settings={settings} name="menu_map_url" label={t('Google Maps link')} placeholder="https://maps.app.goo.gl/…" />
          <TextSetting settings={settings} name="menu_instagram" label={t('Instagram')} placeholder="your_restaurant" />
        </div>
        <SaveBar settings={settings} keys={sections.menu} />
      </SettingsCard>
    </div>
  );
}
