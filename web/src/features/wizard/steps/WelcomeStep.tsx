import { ChefHat, Download, Sparkles, WifiOff } from 'lucide-react';
import { shellOpener } from '../../../shared/bridge';
import { LanguageSwitch } from '../../../shared/i18n/LanguageSwitch';
import { useLanguage } from '../../../shared/i18n/language';
import { kVendorSite } from '../../../shared/print/layouts';
import { Logo } from '../../../shared/ui/Logo';

export function WelcomeStep({ firstRun, onStart, onRestore }: { firstRun: boolean; onStart: () => void; onRestore: () => void }) {
  const { t, tr } = useLanguage();
  const open = (path: string) => void shellOpener.openUrl(`https://${kVendorSite}${path}`).catch(() => {});
  return (
    <section className="wizard-welcome">
      {firstRun ? (
        <div className="wizard-lang">
          <LanguageSwitch />
        </div>
      ) : null}
      <Logo size={56} />
      <h1>{firstRun ? t('Welcome to Lumvaro') : t('Setup wizard')}</h1>
      <p className="wizard-lead">
        {firstRun
          ? t("Fast, offline billing for your restaurant. Let's get you ready in about 5 minutes.")
          : t('Change your setup step by step. Nothing is replaced unless you choose it.')}
      </p>
      <div className="wizard-big">
        <button type="button" className="wizard-big-button wizard-big-main" onClick={onStart}>
          <span className="wizard-choice-title">{firstRun ? t('Set up a new restaurant') : t('Go through setup')}</span>
          <span className="wizard-choice-text">{t('Restaurant details, menu, tables, printer and staff.')}</span>
        </button>
        <button type="button" className="wizard-big-button" onClick={onRestore}>
          <Download size={20} aria-hidden />
          <span className="wizard-choice-title">{t('Restore from backup')}</span>
          <span className="wizard-choice-text">{t('Moving to a new PC? Load your bills, menu and settings from a backup file.')}</span>
        </button>
      </div>
      {firstRun ? (
        <div className="wizard-legal">
          <p>
            {tr('By continuing you agree to the Lumvaro {terms} and {privacy}.', {
              terms: (
                <button type="button" className="wizard-link" onClick={() => open('/terms/')}>
                  {t('Terms')}
                </button>
              ),
              privacy: (
                <button type="button" className="wizard-link" onClick={() => open('/privacy/')}>
                  {t('Privacy Policy')}
                </button>
              ),
            })}
          </p>
          <p>{t('Crash reports and daily counts are shared to help support — switch off any time in Settings → Features.')}</p>
        </div>
      ) : null}
      <ul className="wizard-tiles">
        <li>
          <WifiOff size={18} aria-hidden /> {t('Works without internet')}
        </li>
        <li>
          <ChefHat size={18} aria-hidden /> {t('KOT, kitchen display, captains')}
        </li>
        <li>
          <Sparkles size={18} aria-hidden /> {t('Menu import from CSV / AI')}
        </li>
      </ul>
    </section>
  );
}
