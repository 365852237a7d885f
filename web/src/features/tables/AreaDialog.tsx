import { useState } from 'react';
import { api } from '../../shared/api';
import { useT } from '../../shared/i18n/language';
import { Field, Select, TextInput } from '../../shared/ui/controls';
import { RecordDialog } from '../../shared/ui/RecordDialog';
import { areaDraft, areaToSave } from './tableSetup';
import type { Area } from '../../shared/records';

/** One dining area: its name, place and price markup. It closes only once the program stored the change. */
export function AreaDialog({
  area,
  areaCount,
  onDone,
  onClose,
}: {
  area?: Area;
  areaCount: number;
  onDone: () => Promise<void>;
  onClose: () => void;
}) {
  const t = useT();
  const [draft, setDraft] = useState(() => areaDraft(area, areaCount));
  const edit = (change: Partial<typeof draft>) => setDraft((d) => ({ ...d, ...change }));
  const saved = areaToSave(draft);

  return (
    <RecordDialog
      title={area ? t('Edit area') : t('New area')}
      remove={area ? { run: () => api.deleteArea(area.id), done: t('Area deleted') } : undefined}
      check={saved ? { row: saved } : { problem: t('An area needs a name, a whole number as its display order and an amount of 0 or more.') }}
      save={{ run: (row) => api.saveArea(row), done: t('Area saved') }}
      onDone={onDone}
      onClose={onClose}
    >
      <Field label={t('Area name')}>
        <TextInput placeholder="AC Hall" value={draft.name} onChange={(e) => edit({ name: e.target.value })} />
      </Field>
      <Field label={t('Display order')}>
        <TextInput type="number" step={1} value={draft.sort} onChange={(e) => edit({ sort: e.target.value })} />
      </Field>
      <Field label={t('Area pricing')}>
        <Select value={draft.markupType} onChange={(e) => edit({ markupType: e.target.value === 'percent' ? 'percent' : 'flat' })}>
          <option value="flat">{t('+ ₹ per item')}</option>
          <option value="percent">{t('+ % per item')}</option>
        </Select>
      </Field>
      <Field label={t('Amount')} hint={t('0 = menu price')}>
        <TextInput type="number" min={0} value={draft.markupValue} onChange={(e) => edit({ markupValue: e.target.value })} />
      </Field>
    </RecordDialog>
  );
}
