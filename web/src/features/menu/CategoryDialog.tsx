import { useState } from 'react';
import { api } from '../../shared/api';
import { useEventHub } from '../../shared/eventHub';
import { useT } from '../../shared/i18n/language';
import { useFeatures } from '../../shared/settings';
import { Field, Select, TextInput } from '../../shared/ui/controls';
import { RecordDialog } from '../../shared/ui/RecordDialog';
import { categoryDraft, checkCategory } from './menu';
import type { Category } from '../../shared/records';

/** One category: its name, place, kitchen station and whether billing shows it. */
export function CategoryDialog({
  category,
  categoryCount,
  onDeleted,
  onDone,
  onClose,
}: {
  category?: Category;
  categoryCount: number;
  onDeleted: () => void;
  onDone: () => Promise<void>;
  onClose: () => void;
}) {
  const t = useT();
  const { kot } = useFeatures();
  const { printers } = useEventHub();
  const [draft, setDraft] = useState(() => categoryDraft(category, categoryCount));
  const edit = (change: Partial<typeof draft>) => setDraft((d) => ({ ...d, ...change }));
  const check = checkCategory(draft);

  return (
    <RecordDialog
      title={category ? t('Edit category') : t('New category')}
      remove={
        category
          ? {
              run: async () => {
                await api.deleteCategory(category.id);
                onDeleted();
              },
              done: t('Category deleted'),
            }
          : undefined
      }
      check={'row' in check ? check : { problem: t(check.problem.text, check.problem.values) }}
      save={{ run: (row) => api.saveCategory(row), done: t('Category saved') }}
      onDone={onDone}
      onClose={onClose}
    >
      <Field label={t('Name')}>
        <TextInput value={draft.name} onChange={(e) => edit({ name: e.target.value })} />
      </Field>
      <Field label={t('Display order')}>
        <TextInput type="number" step={1} value={draft.sort} onChange={(e) => edit({ sort: e.target.value })} />
      </Field>
      {kot ? (
        <Field label={t('Kitchen station (KOT printer)')} hint={t('Add stations in Settings → Printers')}>
          <Select
            value={draft.printerId === null ? '' : String(draft.printerId)}
            onChange={(e) => edit({ printerId: e.target.value === '' ? null : Number(e.target.value) })}
          >
            <option value="">{t('Main printer')}</option>
            {printers.map((printer) => (
              <option key={printer.id} value={printer.id}>
                {printer.name}
              </option>
            ))}
          </Select>
        </Field>
      ) : null}
      <label className="menu-check">
        <input type="checkbox" checked={draft.active} onChange={(e) => edit({ active: e.target.checked })} />
        {t('Show in billing')}
      </label>
    </RecordDialog>
  );
}
