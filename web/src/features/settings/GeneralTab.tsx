import { LanguageSwitch } from '../../shared/i18n/LanguageSwitch';
import { useT } from '../../shared/i18n/language';
import { useSession } from '../../shared/session';
import { useFeatures, useSettings } from '../../shared/settings';
import { Switch } from '../../shared/ui/controls';
import { useUpdate } from '../../shared/update';
import { ChoiceSetting, SaveBar, SettingsCard, TextSetting, type SettingsForm } from './parts';
import { billNumberExample, featureSwitches } from './general';
import { sections, valueOf } from './schema';
import { UpdateCard } from './UpdateCard';

/** Switches save at once: they change what every screen offers, so they are not part of the form. */
function FeaturesCard({ onSwitch }: { onSwitch: (key: string, on: boolean) => void }) {
  const t = useT();
  const { settings } = useSettings();
  return (
    <SettingsCard title={t('Features')}>
      <p className="settings-note">
        {t("Small counters often bill directly without kitchen tickets or waiters. Switch off what this restaurant doesn't use; everything related is hidden.")}
      </p>
      <div className="settings-switches">
        {featureSwitches.map((feature) => {
          const on = settings[feature.key] !== '0';
          return (
            <div key={feature.key} className="settings-switch">
              <div>
                <div className="settings-switch-title">
                  {t(feature.title)} <span className={on ? 'settings-tag settings-tag-on' : 'settings-tag'}>{on ? t('On') : t('Off')}</span>
                </div>
                <div className="settings-switch-text">{t(on ? feature.on : feature.off)}</div>
              </div>
              <Switch on={on} label={t(feature.title)} onChange={(next) => onSwitch(feature.key, next)} />
            </div>
          );
        })}
      </div>
    </SettingsCard>
  );
}

function RestaurantCard({ settings }: { settings: SettingsForm }) {
  const t = useT();
  const { gst } = useFeatures();
  const prefix = valueOf(settings.form, 'bill_prefix');
  return (
    <SettingsCard title={t('Restaurant (printed on bill)')}>
      <TextSetting settings={settings} name="restaurant_name" label={t('Restaurant name')} />
      <TextSetting settings={settings} name="address" label={t('Address')} />
      <div className="settings-columns">
        <TextSetting settings={settings} name="phone" label={t('Phone')} />
        {gst ? <TextSetting settings={settings} name="gstin" label={t('GSTIN')} /> : null}
        <TextSetting settings={settings} name="fssai" label={t('FSSAI No.')} />
        <TextSetting settings={settings} name="bill_prefix" label={t('Bill number prefix')} />
        <ChoiceSetting
          settings={settings}
          name="bill_fy_reset"
          label={t('Bill numbers')}
          hint={t('Numbers never repeat. Restarting each year adds the financial year to the number.')}
          shown={valueOf(settings.form, 'bill_fy_reset') === '1' ? '1' : '0'}
          options={[
            ['0', `${t('Continuous')} (${billNumberExample(prefix, false)})`],
            ['1', `${t('Restart every 1 April')} (${billNumberExample(prefix, true)})`],
          ]}
        />
      </div>
      <TextSetting settings={settings} name="bill_footer" label={t('Bill footer')} />
      <SaveBar settings={settings} keys={sections.restaurant} />
    </SettingsCard>
  );
}

function SecurityCard({ settings }: { settings: SettingsForm }) {
  const t = useT();
  return (
    <SettingsCard title={t('Security')}>
      <div className="settings-columns">
        <ChoiceSetting
          settings={settings}
          name="require_approval"
          label={t('Manager approval for cashiers')}
          hint={t('Discount, cancel, NC, credit, reprint and removing items already sent to the kitchen')}
          options={[
            ['1', t('Required (recommended)')],
            ['0', t('Not required')],
          ]}
        />
        <ChoiceSetting
          settings={settings}
          name="auto_lock_minutes"
          label={t('Auto-lock after inactivity')}
          options={[['0', t('Never')], ...[2, 5, 10, 15, 30].map((n) => [String(n), t('{n} {n|minute|minutes}', { n })] as const)]}
        />
        <TextSetting settings={settings} name="expense_categories" label={t('Expense categories')} hint={t('Comma separated')} />
        <TextSetting settings={settings} name="cash_move_reasons" label={t('Pay in / pay out reasons')} hint={t('Comma separated')} />
      </div>
      <SaveBar settings={settings} keys={sections.security} />
    </SettingsCard>
  );
}

export function GeneralTab({ settings, onSwitch }: { settings: SettingsForm; onSwitch: (key: string, on: boolean) => void }) {
  const t = useT();
  const { user, canDo } = useSession();
  const update = useUpdate();
  return (
    <div className="settings-cards">
      {user?.role !== 'owner' ? (
        <p className="settings-note">{t('You see the settings the owner allowed for you. Ask the owner for anything else.')}</p>
      ) : null}
      {canDo('settings.features') ? <FeaturesCard onSwitch={onSwitch} /> : null}
      {canDo('settings.restaurant') ? <RestaurantCard settings={settings} /> : null}
      {canDo('settings.security') ? <SecurityCard settings={settings} /> : null}
      {update && canDo('settings.features') ? <UpdateCard state={update} /> : null}
      <SettingsCard title={t('Language')}>
        <LanguageSwitch full />
        <p className="settings-note">{t("Bills and KOTs always print in English (thermal printers can't print Marathi).")}</p>
      </SettingsCard>
    </div>
  );
}
