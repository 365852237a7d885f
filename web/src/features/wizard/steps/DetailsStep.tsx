import { useLanguage } from '../../../shared/i18n/language';
import { Field, Switch, TextInput } from '../../../shared/ui/controls';
import { billPreview, bizKinds, bizOf, type Details } from '../wizard';
import { StepHead, type StepProps } from './parts';

export function DetailsStep({ state, dispatch }: StepProps) {
  const t = useLanguage().t;
  const d = state.details;
  const kind = bizOf(state.biz);
  const set = (key: keyof Details, value: string) => dispatch({ type: 'detailEdited', key, value });
  const gst = d.gst_enabled !== '0';
  return (
    <section>
      <StepHead title={t('Tell us about your restaurant')} text={t('This is printed at the top of every bill.')} />
      <div className="wizard-kinds-head">
        <strong>{t('What kind of place is it?')}</strong> <span>{t('We switch on the right features.')}</span>
      </div>
      <div className="wizard-kinds" role="group" aria-label={t('What kind of place is it?')}>
        {bizKinds.map((b) => (
          <button
            key={b.id}
            type="button"
            title={t(b.description)}
            aria-pressed={state.biz === b.id}
            className={state.biz === b.id ? 'wizard-kind wizard-kind-on' : 'wizard-kind'}
            onClick={() => dispatch({ type: 'bizChosen', biz: b.id })}
          >
            {t(b.title)}
          </button>
        ))}
      </div>
      <p className="wizard-kind-note">
        {[t(kind.description), state.kot ? t('KOT on') : t('No KOT'), state.captain ? t('waiter app on') : t('no waiter app')].join(' · ')}
      </p>
      <div className="wizard-split">
        <div className="wizard-fields">
          <Field label={t('Restaurant name *')}>
            <TextInput autoFocus value={d.restaurant_name} placeholder="Shree Krishna Bhojanalay" onChange={(e) => set('restaurant_name', e.target.value)} />
          </Field>
          <Field label={t('Address')}>
            <TextInput value={d.address} placeholder={t('Shop no, street, city')} onChange={(e) => set('address', e.target.value)} />
          </Field>
          <Field label={t('Phone')}>
            <TextInput value={d.phone} inputMode="tel" onChange={(e) => set('phone', e.target.value.replace(/[^\d+ ]/g, ''))} />
          </Field>
          <Field label={t('Bill number prefix')} hint={t('Bills will be numbered like LM000001')}>
            <TextInput value={d.bill_prefix} maxLength={6} onChange={(e) => set('bill_prefix', e.target.value.toUpperCase().slice(0, 6))} />
          </Field>
          <div className="wizard-switch">
            <Switch on={gst} label={t('We charge GST on bills')} onChange={(on) => set('gst_enabled', on ? '1' : '0')} />
            <span>
              {t('We charge GST on bills')} <span className="wizard-muted">{t('(switch off if not registered for GST)')}</span>
            </span>
          </div>
          {gst ? (
            <Field label={t('GSTIN (optional)')}>
              <TextInput value={d.gstin} placeholder="27ABCDE1234F1Z5" onChange={(e) => set('gstin', e.target.value.toUpperCase())} />
            </Field>
          ) : null}
          <Field label={t('FSSAI licence (optional)')}>
            <TextInput value={d.fssai} onChange={(e) => set('fssai', e.target.value)} />
          </Field>
          <Field label={t('Partner code (optional)')} hint={t('If a Lumvaro partner shop installed this for you')}>
            <TextInput value={d.partner_code} placeholder="PUNE-SAI01" onChange={(e) => set('partner_code', e.target.value.toUpperCase())} />
          </Field>
        </div>
        <figure className="wizard-bill">
          <pre aria-label={t('bill preview')}>
            {billPreview(d).map((line, i) => (
              <span key={i} className={line.bold ? 'wizard-bill-bold' : undefined}>
                {line.text}
                {'\n'}
              </span>
            ))}
          </pre>
          <figcaption>{t('bill preview')}</figcaption>
        </figure>
      </div>
    </section>
  );
}
