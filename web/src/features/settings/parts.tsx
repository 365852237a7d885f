// The pieces every settings card is made of: the form they edit, the fields
// bound to one setting, and the save bar at the foot of each card.
import type { ReactNode } from 'react';
import { useT } from '../../shared/i18n/language';
import { Button, Card, Field, Select, TextInput } from '../../shared/ui/controls';
import { valueOf, type Change } from './schema';
import type { Settings } from '../../shared/records';

/** The settings screen's working copy, as the cards see it. */
export interface SettingsForm {
  form: Settings;
  changes: readonly Change[];
  set: (key: string, value: string) => void;
  /** Saves the changed keys among `keys`; answers whether it succeeded. */
  save: (keys: readonly string[]) => Promise<boolean>;
}

export function SettingsCard({ title, tools, children }: { title: string; tools?: ReactNode; children: ReactNode }) {
  return (
    <Card className="settings-card">
      <div className="settings-card-head">
        <h2>{title}</h2>
        {tools}
      </div>
      {children}
    </Card>
  );
}

export function TextSetting({
  settings,
  name,
  label,
  hint,
  placeholder,
  type = 'text',
  min,
  max,
  step,
  maxLength,
}: {
  settings: SettingsForm;
  name: string;
  label: string;
  hint?: string;
  placeholder?: string;
  type?: 'text' | 'number';
  min?: number;
  max?: number;
  step?: number;
  maxLength?: number;
}) {
  return (
    <Field label={label} hint={hint}>
      <TextInput
        type={type}
        min={min}
        max={max}
        step={step}
        maxLength={maxLength}
        placeholder={placeholder}
        value={valueOf(settings.form, name)}
        onChange={(event) => settings.set(name, event.target.value)}
      />
    </Field>
  );
}

export function ChoiceSetting({
  settings,
  name,
  label,
  hint,
  options,
  shown,
}: {
  settings: SettingsForm;
  name: string;
  label: string;
  hint?: string;
  options: ReadonlyArray<readonly [string, string]>;
  /** The value the select shows, when it is not the stored one. */
  shown?: string;
}) {
  return (
    <Field label={label} hint={hint}>
      <Select value={shown ?? valueOf(settings.form, name)} onChange={(event) => settings.set(name, event.target.value)}>
        {options.map(([value, text]) => (
          <option key={value} value={value}>
            {text}
          </option>
        ))}
      </Select>
    </Field>
  );
}

/** The count of the card's unsaved changes and its own "Save". */
export function SaveBar({ settings, keys, onSaved }: { settings: SettingsForm; keys: readonly string[]; onSaved?: () => void }) {
  const t = useT();
  const n = settings.changes.filter((change) => keys.includes(change.key)).length;
  return (
    <div className="settings-savebar">
      <span className="settings-unsaved">{n === 0 ? '' : t('{n} unsaved {n|change|changes}', { n })}</span>
      <Button variant={n > 0 ? 'primary' : 'secondary'} disabled={n === 0} onClick={() => void settings.save(keys).then((done) => done && onSaved?.())}>
        {n > 0 ? t('Save') : t('Saved')}
      </Button>
    </div>
  );
}
