import { useState } from 'react';
import { errorText } from '../../shared/errors';
import { useT, useLanguage } from '../../shared/i18n/language';
import { LanguageSwitch } from '../../shared/i18n/LanguageSwitch';
import { useSession } from '../../shared/session';
import { useSettings } from '../../shared/settings';
import { Logo } from '../../shared/ui/Logo';
import { PinPad } from '../../shared/ui/PinPad';

export function PinScreen() {
  const t = useT();
  const { tr } = useLanguage();
  const { settings } = useSettings();
  const { login } = useSession();
  const [error, setError] = useState('');
  const [errorSeq, setErrorSeq] = useState(0);
  const [busy, setBusy] = useState(false);

  const submit = async (pin: string) => {
    setError('');
    setBusy(true);
    try {
      await login(pin);
    } catch (failure) {
      setError(errorText(failure));
      setErrorSeq((n) => n + 1);
      setBusy(false);
    }
  };

  const restaurant = settings.restaurant_name || t('Restaurant billing');
  return (
    <div className="pin-screen">
      <div className="pin-card">
        <Logo size={56} />
        <h1 className="pin-title">Lumvaro</h1>
        <p className="pin-sub">
          <span className="pin-restaurant">{restaurant}</span>
          {' · '}
          {t('enter your PIN')}
        </p>
        <PinPad onSubmit={submit} error={error} errorSeq={errorSeq} busy={busy} />
        {settings.pin_hint !== '0' ? (
          <p className="pin-hint">
            {tr('First time? See README for the default owner PIN, then change it in {staff}.', {
              staff: <b>{t('Staff')}</b>,
            })}
          </p>
        ) : null}
      </div>
      <div className="pin-lang">
        <LanguageSwitch />
      </div>
    </div>
  );
}
