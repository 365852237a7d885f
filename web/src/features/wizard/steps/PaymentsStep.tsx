import { useLanguage } from '../../../shared/i18n/language';
import { Field, Switch, TextInput } from '../../../shared/ui/controls';
import { useQr } from '../../../shared/ui/useQr';
import { testUpiLink } from '../wizard';
import { StepHead, type StepProps } from './parts';

export function PaymentsStep({ state, dispatch }: StepProps) {
  const t = useLanguage().t;
  const link = testUpiLink(state.upiId, state.upiName, state.details.restaurant_name);
  const png = useQr(link, 150);
  return (
    <section>
      <StepHead
        title={t('Accept UPI payments')}
        text={t('We print a QR with the exact bill amount; customers scan it with any UPI app. Optional.')}
      />
      <div className="wizard-split">
        <div className="wizard-fields">
          <Field label={t('UPI ID (VPA)')}>
            <TextInput value={state.upiId} placeholder="yourshop@okaxis" onChange={(e) => dispatch({ type: 'upiIdEdited', value: e.target.value })} />
          </Field>
          <Field label={t('Name shown in the UPI app')}>
            <TextInput value={state.upiName} placeholder={state.details.restaurant_name} onChange={(e) => dispatch({ type: 'upiNameEdited', value: e.target.value })} />
          </Field>
          <div className="wizard-switch">
            <Switch on={state.printQr} label={t('Print UPI QR on bills')} onChange={(on) => dispatch({ type: 'printQrSet', on })} />
            <span>{t('Print UPI QR on bills')}</span>
          </div>
        </div>
        {link ? (
          <figure className="wizard-qr">
            {png ? <img src={png} width={150} height={150} alt={t('Scan to test with ₹1')} /> : <span className="wizard-qr-wait" />}
            <figcaption>{t('Scan to test with ₹1')}</figcaption>
          </figure>
        ) : (
          <div className="wizard-qr-empty">{t('QR appears when the UPI ID looks right')}</div>
        )}
      </div>
    </section>
  );
}
