import { forwardRef } from 'react';
import { useT } from '../../shared/i18n/language';
import {
  currentPreset,
  levelLabels,
  levelOf,
  permissionGroups,
  permissionKeys,
  roleDefaults,
  roleLabels,
  settingsPresets,
  type Level,
} from '../../shared/permissions';
import { Button, Select } from '../../shared/ui/controls';
import { changedCount, type DraftChange, type Levels } from './staff';
import type { Role } from '../../shared/records';

const approvableLevels: readonly Level[] = ['allow', 'approval', 'deny'];

/** The levels of one person who is not an owner; only an owner may change them. */
export const PermissionEditor = forwardRef<HTMLElement, { role: Role; levels: Levels; editable: boolean; onChange: (change: DraftChange) => void }>(
  function PermissionEditor({ role, levels, editable, onChange }, ref) {
    const t = useT();
    const defaults = roleDefaults(role);
    const changed = changedCount(role, levels);
    const roleName = t(roleLabels[role]);
    const preset = currentPreset(levels);

    return (
      <section ref={ref} className="staff-perms" aria-labelledby="staff-perms-title">
        <div className="staff-perms-head">
          <h3 id="staff-perms-title">{t('Permissions')}</h3>
          <span className="staff-perms-count">
            {changed > 0 ? t('{n} changed from {role} defaults', { n: changed, role: roleName }) : t('{role} defaults', { role: roleName })}
          </span>
          {editable && changed > 0 ? (
            <Button variant="ghost" onClick={() => onChange({ kind: 'reset' })}>
              {t('Reset to role defaults')}
            </Button>
          ) : null}
        </div>
        {editable ? null : <p className="staff-note">{t('Only the owner can change permissions.')}</p>}
        {permissionGroups.map((group) => (
          <fieldset key={group} className="staff-perm-group" disabled={!editable}>
            <legend>{t(group)}</legend>
            {group === 'Settings access' ? (
              <div className="staff-presets">
                <p className="staff-note">{t('Quick picks for days when the owner is away. The setup wizard always stays with the owner.')}</p>
                <div className="staff-preset-buttons" role="group" aria-label={t('Settings access')}>
                  {settingsPresets.map((p) => (
                    <Button
                      key={p.id}
                      className={p.id === preset?.id ? 'staff-preset-on' : undefined}
                      aria-pressed={p.id === preset?.id}
                      title={t(p.hint)}
                      onClick={() => onChange({ kind: 'preset', preset: p })}
                    >
                      {t(p.label)}
                    </Button>
                  ))}
                  {preset ? null : <span className="staff-preset-custom">{t('Custom')}</span>}
                </div>
                {preset ? <p className="staff-note">{t(preset.hint)}</p> : null}
              </div>
            ) : null}
            {permissionKeys
              .filter((entry) => entry.group === group)
              .map((entry) => {
                const level = levelOf(levels, entry.key);
                const differs = level !== defaults[entry.key];
                const label = t(entry.label);
                return (
                  <div key={entry.key} className={differs ? 'staff-perm staff-perm-changed' : 'staff-perm'} title={entry.hint ? t(entry.hint) : undefined}>
                    {entry.approvable ? (
                      <label className="staff-perm-choice">
                        <span>{label}</span>
                        <Select
                          aria-label={label}
                          value={level}
                          width={200}
                          onChange={(e) => onChange({ kind: 'level', key: entry.key, level: e.target.value as Level })}
                        >
                          {approvableLevels.map((l) => (
                            <option key={l} value={l}>
                              {t(levelLabels[l])}
                            </option>
                          ))}
                        </Select>
                      </label>
                    ) : (
                      <label className="staff-check">
                        <input
                          type="checkbox"
                          checked={level === 'allow'}
                          onChange={(e) => onChange({ kind: 'level', key: entry.key, level: e.target.checked ? 'allow' : 'deny' })}
                        />
                        <span>{label}</span>
                      </label>
                    )}
                  </div>
                );
              })}
          </fieldset>
        ))}
        <p className="staff-note">
          {t('Highlighted = changed from the role\'s defaults. "Needs manager PIN" asks for approval only when approvals are on in Settings.')}
        </p>
      </section>
    );
  },
);
