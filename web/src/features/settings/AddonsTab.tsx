import { Pencil, Plus } from 'lucide-react';
import { useState } from 'react';
import { api } from '../../shared/api';
import { useT } from '../../shared/i18n/language';
import { formatMoney } from '../../shared/money';
import { listOf } from '../../shared/newest';
import { isOn } from '../../shared/orders';
import { Button, Card, Field, TextInput } from '../../shared/ui/controls';
import { Loaded } from '../../shared/ui/Loaded';
import { RecordDialog } from '../../shared/ui/RecordDialog';
import { useLoad } from '../../shared/useLoad';
import { groupDraft, groupRule, groupToSave, optionDraft, optionToSave, type GroupDraft, type OptionDraft } from './offers';
import type { AddonChoice, AddonGroupRow } from '../../shared/records';

function GroupDialog({ group, onDone, onClose }: { group?: AddonGroupRow; onDone: () => Promise<void>; onClose: () => void }) {
  const t = useT();
  const [draft, setDraft] = useState(() => groupDraft(group));
  const edit = (change: Partial<GroupDraft>) => setDraft((d) => ({ ...d, ...change }));
  const saved = groupToSave(draft);
  return (
    <RecordDialog
      title={group ? t('Edit group') : t('New add-on group')}
      remove={group ? { run: () => api.crudDelete('addon_groups', group.id), done: t('Deleted') } : undefined}
      check={saved ? { row: saved } : { problem: t('A group needs a name, and each count a whole number of 0 or more.') }}
      save={{ run: (row) => api.crudSave('addon_groups', row), done: t('Saved') }}
      onDone={onDone}
      onClose={onClose}
    >
      <Field label={t('Group name')}>
        <TextInput value={draft.name} placeholder={t('e.g. Extras')} onChange={(e) => edit({ name: e.target.value })} />
      </Field>
      <Field label={t('Must pick at least')} hint={t('0 = optional')}>
        <TextInput type="number" min={0} step={1} value={draft.minSelect} onChange={(e) => edit({ minSelect: e.target.value })} />
      </Field>
      <Field label={t('Can pick at most')} hint={t('0 = no limit')}>
        <TextInput type="number" min={0} step={1} value={draft.maxSelect} onChange={(e) => edit({ maxSelect: e.target.value })} />
      </Field>
    </RecordDialog>
  );
}

function OptionDialog({
  groupId,
  option,
  onDone,
  onClose,
}: {
  groupId: number;
  option?: AddonChoice;
  onDone: () => Promise<void>;
  onClose: () => void;
}) {
  const t = useT();
  const [draft, setDraft] = useState(() => optionDraft(groupId, option));
  const edit = (change: Partial<OptionDraft>) => setDraft((d) => ({ ...d, ...change }));
  const saved = optionToSave(draft);
  return (
    <RecordDialog
      title={option ? t('Edit option') : t('New option')}
      remove={option ? { run: () => api.crudDelete('addons', option.id), done: t('Deleted') } : undefined}
      check={saved ? { row: saved } : { problem: t('An option needs a name, and its price an amount of 0 or more.') }}
      save={{ run: (row) => api.crudSave('addons', row), done: t('Saved') }}
      onDone={onDone}
      onClose={onClose}
    >
      <Field label={t('Name')}>
        <TextInput value={draft.name} placeholder={t('Extra Cheese')} onChange={(e) => edit({ name: e.target.value })} />
      </Field>
      <Field label={t('Price (₹)')}>
        <TextInput type="number" min={0} step="any" value={draft.price} onChange={(e) => edit({ price: e.target.value })} />
      </Field>
      <label className="settings-check">
        <input type="checkbox" checked={draft.available} onChange={(e) => edit({ available: e.target.checked })} />
        {t('In stock')}
      </label>
    </RecordDialog>
  );
}

type Editing = { kind: 'group'; group?: AddonGroupRow } | { kind: 'option'; groupId: number; option?: AddonChoice };

/** Add-on groups and their options, written straight to their tables. */
export function AddonsTab() {
  const t = useT();
  const [editing, setEditing] = useState<Editing | null>(null);
  const loaded = useLoad('addons', async () => {
    const [groups, options] = await Promise.all([api.crudList('addon_groups'), api.crudList('addons')]);
    return { groups: listOf<AddonGroupRow>(groups), options: listOf<AddonChoice>(options) };
  });
  const load = loaded.reload;
  const lists = loaded.data;

  const close = () => setEditing(null);
  return (
    <div className="settings-cards">
      <div className="settings-row">
        <p className="settings-note settings-grow">{t('Create groups like "Extras" or "Choose bread", then attach them to items in Menu.')}</p>
        <Button variant="primary" onClick={() => setEditing({ kind: 'group' })}>
          <Plus size={16} aria-hidden />
          {t('Add group')}
        </Button>
      </div>
      <Loaded load={loaded}>{() => null}</Loaded>
      <div className="settings-addon-groups">
        {(lists?.groups ?? []).map((group) => {
          const headingId = `settings-addon-group-${group.id}`;
          return (
            <Card key={group.id} className="settings-addon-group" role="region" aria-labelledby={headingId}>
              <div className="settings-addon-head">
                <div>
                  <h2 id={headingId}>{group.name}</h2>
                  <span className="settings-addon-rule">
                    {groupRule(group)
                      .map((part) => t(part.text, part.values))
                      .join(' · ')}
                  </span>
                </div>
                <Button
                  variant="ghost"
                  className="settings-icon"
                  aria-label={t('Edit {name}', { name: group.name })}
                  title={t('Edit group')}
                  onClick={() => setEditing({ kind: 'group', group })}
                >
                  <Pencil size={15} aria-hidden />
                </Button>
              </div>
              {(lists?.options ?? [])
                .filter((option) => option.groupId === group.id)
                .map((option) => (
                  <button
                    key={option.id}
                    type="button"
                    className={isOn(option.available) ? 'settings-addon-option' : 'settings-addon-option settings-addon-off'}
                    onClick={() => setEditing({ kind: 'option', groupId: group.id, option })}
                  >
                    <span>{option.name}</span>
                    <span>{`+${formatMoney(option.price)}`}</span>
                  </button>
                ))}
              <Button onClick={() => setEditing({ kind: 'option', groupId: group.id })}>
                <Plus size={16} aria-hidden />
                {t('Add option')}
              </Button>
            </Card>
          );
        })}
      </div>
      {editing?.kind === 'group' ? <GroupDialog group={editing.group} onDone={load} onClose={close} /> : null}
      {editing?.kind === 'option' ? <OptionDialog groupId={editing.groupId} option={editing.option} onDone={load} onClose={close} /> : null}
    </div>
  );
}
