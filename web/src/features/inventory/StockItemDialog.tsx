import { useState } from 'react';
import { api } from '../../shared/api';
import { useT } from '../../shared/i18n/language';
import type { StockItem } from '../../shared/records';
import { Field, Select, TextInput } from '../../shared/ui/controls';
import { RecordDialog } from '../../shared/ui/RecordDialog';
import { numberOf, stockDraft, stockToSave, units } from './inventory';

/**
 * One stock item. A new one is stored first and then given its opening stock
 * as a move; should that second step fail, the dialog stays open holding the
 * stored id, so Save again updates the same item instead of adding another,
 * and the opening move is made once.
 */
export function StockItemDialog({ item, onDone, onClose }: { item?: StockItem; onDone: () => Promise<void>; onClose: () => void }) {
  const t = useT();
  const [draft, setDraft] = useState(() => stockDraft(item));
  const [stored, setStored] = useState<{ id: number | null; opened: boolean }>({ id: item?.id ?? null, opened: false });
  const edit = (change: Partial<typeof draft>) => setDraft((d) => ({ ...d, ...change }));
  const row = stockToSave(draft, stored.id);

  const save = async (saved: NonNullable<typeof row>) => {
    const answer = await api.crudSave('stock_items', saved);
    const id = typeof answer === 'number' && answer > 0 ? answer : stored.id;
    setStored((s) => ({ ...s, id }));
    const opening = numberOf(draft.opening);
    if (!item && opening !== 0 && !stored.opened && id) {
      await api.adjustStock(id, opening, 'adjust', 'Opening stock');
      setStored((s) => ({ ...s, opened: true }));
    }
  };

  return (
    <RecordDialog
      title={item ? t('Edit stock item') : t('New stock item')}
      remove={item ? { run: () => api.crudDelete('stock_items', item.id), done: t('Deleted') } : undefined}
      check={row ? { row } : { problem: t('A stock item needs a name.') }}
      save={{ run: save, done: t('Saved') }}
      onDone={onDone}
      onClose={onClose}
    >
      <div className="inventory-fields">
        <Field label={t('Name')}>
          <TextInput placeholder={t('e.g. Paneer')} value={draft.name} onChange={(e) => edit({ name: e.target.value })} />
        </Field>
        <Field label={t('Unit')}>
          <Select value={draft.unit} onChange={(e) => edit({ unit: e.target.value })}>
            {units.map((unit) => (
              <option key={unit} value={unit}>
                {unit}
              </option>
            ))}
          </Select>
        </Field>
        <Field label={t('Cost per unit (₹)')}>
          <TextInput type="number" min={0} value={draft.cost} onChange={(e) => edit({ cost: e.target.value })} />
        </Field>
        <Field label={t('Alert below')} hint={t('Shows as low stock')}>
          <TextInput type="number" min={0} value={draft.minQty} onChange={(e) => edit({ minQty: e.target.value })} />
        </Field>
        {item ? null : (
          <Field label={t('Opening stock')}>
            <TextInput type="number" min={0} value={draft.opening} onChange={(e) => edit({ opening: e.target.value })} />
          </Field>
        )}
      </div>
    </RecordDialog>
  );
}
