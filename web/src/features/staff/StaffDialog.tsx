import { useEffect, useReducer, useRef } from 'react';
import { api } from '../../shared/api';
import { useT } from '../../shared/i18n/language';
import { roleLabels } from '../../shared/permissions';
import { useSession } from '../../shared/session';
import { useFeatures, useSettings } from '../../shared/settings';
import { useAction } from '../../shared/ui/action';
import { DialogButtons, Field, Select, TextInput } from '../../shared/ui/controls';
import { Dialog } from '../../shared/ui/Dialog';
import { PermissionEditor } from './PermissionEditor';
import { editDraft, pinOk, roleDescriptions, roleOptions, staffDraft, userToSave } from './staff';
import type { Role, User } from '../../shared/records';

/**
 * One person: name, role, PIN, active, and for anyone but an owner the
 * permissions. An owner's PIN, role and active flag are offered only to an
 * owner. It closes only once the program stored the change.
 */
export function StaffDialog({
  person,
  toPermissions,
  onDone,
  onClose,
}: {
  person?: User;
  /** Opened to look at the permissions: they are scrolled into view. */
  toPermissions: boolean;
  onDone: () => Promise<void>;
  onClose: () => void;
}) {
  const t = useT();
  const run = useAction();
  const { user } = useSession();
  const { captain } = useFeatures();
  const { reload } = useSettings();
  const [draft, edit] = useReducer(editDraft, person, staffDraft);
  const perms = useRef<HTMLElement>(null);

  const editorIsOwner = user?.role === 'owner';
  const personIsOwner = draft.role === 'owner';
  const ownerKeysHidden = draft.storedRole === 'owner' && !editorIsOwner;
  const roles = roleOptions(editorIsOwner, draft.storedRole === 'owner', captain, draft.role);

  useEffect(() => {
    if (toPermissions) perms.current?.scrollIntoView?.({ block: 'start' });
  }, [toPermissions]);

  const save = async () => {
    const { user: sent, pin } = userToSave(draft, editorIsOwner);
    const done = await run(async () => {
      await api.saveUser(sent, pin, user?.id ?? null);
      // The owner's own PIN chosen: the first-run hint has done its work.
      if (pin !== null && draft.id !== null && draft.id === user?.id && draft.role === 'owner') {
        await api.saveSettings({ pin_hint: '0' });
        await reload();
      }
      await onDone();
      return true;
    }, t('Staff saved'));
    if (done) onClose();
  };

  return (
    <Dialog
      title={person ? t('Edit {name}', { name: person.name }) : t('New staff member')}
      width={personIsOwner ? 'small' : 'large'}
      onClose={onClose}
      footer={
        <DialogButtons
          onCancel={onClose}
          problem={!draft.name.trim() ? t('A staff member needs a name.') : pinOk(draft) ? null : t('Type a PIN of 4 to 6 digits.')}
          onClick={save}
        >
          {t('Save')}
        </DialogButtons>
      }
    >
      <div className="staff-fields">
        <Field label={t('Name')}>
          <TextInput value={draft.name} onChange={(e) => edit({ kind: 'name', name: e.target.value })} />
        </Field>
        {ownerKeysHidden ? (
          <div className="field">
            <span className="field-label">{t('Role')}</span>
            <span className="staff-role-fixed">{t(roleLabels.owner)}</span>
            <span className="field-hint">{t(roleDescriptions.owner)}</span>
          </div>
        ) : (
          <>
            <Field label={t('Role')} hint={t(roleDescriptions[draft.role])}>
              <Select value={draft.role} onChange={(e) => edit({ kind: 'role', role: e.target.value as Role })}>
                {roles.map((role) => (
                  <option key={role} value={role}>
                    {t(roleLabels[role])}
                  </option>
                ))}
              </Select>
            </Field>
            <Field label={person ? t('New PIN (leave empty to keep)') : t('PIN')} hint={t('4 to 6 digits, unique per person')}>
              <TextInput
                type="password"
                inputMode="numeric"
                autoComplete="off"
                maxLength={6}
                value={draft.pin}
                onChange={(e) => edit({ kind: 'pin', pin: e.target.value })}
              />
            </Field>
            <label className="staff-check">
              <input type="checkbox" checked={draft.active} onChange={(e) => edit({ kind: 'active', active: e.target.checked })} />
              <span>{t('Active')}</span>
            </label>
          </>
        )}
      </div>
      {personIsOwner ? (
        <p className="staff-note">{t('The owner always has every permission.')}</p>
      ) : (
        <PermissionEditor ref={perms} role={draft.role} levels={draft.levels} editable={editorIsOwner} onChange={edit} />
      )}
    </Dialog>
  );
}
