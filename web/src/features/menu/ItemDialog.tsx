import { Plus, X } from 'lucide-react';
import { useState } from 'react';
import { api } from '../../shared/api';
import { useT } from '../../shared/i18n/language';
import { useFeatures } from '../../shared/settings';
import { Button, Field, Select, Switch, TextInput } from '../../shared/ui/controls';
import { RecordDialog } from '../../shared/ui/RecordDialog';
import {
  checkItem,
  gstRates,
  hsnBreaksRule,
  itemDraft,
  newVariant,
  quickChips,
  switchSizes,
  toggleId,
  type CategoryFilter,
  type ItemDraft,
  type VariantDraft,
} from './menu';
import type { AddonGroupRow, Category, Item } from '../../shared/records';

/** One menu item with its sizes and add-on groups. */
export function ItemDialog({
  item,
  filter,
  categories,
  addonGroups,
  onDone,
  onClose,
}: {
  item?: Item;
  filter: CategoryFilter;
  categories: readonly Category[];
  addonGroups: readonly AddonGroupRow[];
  onDone: () => Promise<void>;
  onClose: () => void;
}) {
  const t = useT();
  const { gst } = useFeatures();
  const [draft, setDraft] = useState(() => itemDraft(item, filter, categories));
  const edit = (change: Partial<ItemDraft>) => setDraft((d) => ({ ...d, ...change }));
  const editRow = (key: number, change: Partial<VariantDraft>) =>
    setDraft((d) => ({ ...d, variants: d.variants.map((row) => (row.key === key ? { ...row, ...change } : row)) }));
  const addRow = (name = '') => setDraft((d) => ({ ...d, variants: [...d.variants, newVariant(name)] }));
  const check = checkItem(draft);
  return (
    <RecordDialog
      title={item ? t('Edit item') : t('New item')}
      width="medium"
      remove={item ? { run: () => api.deleteItem(item.id), done: t('Item deleted') } : undefined}
      check={'row' in check ? check : { problem: t(check.problem.text, check.problem.values) }}
      save={{ run: (row) => api.saveItem(row), done: t('Item saved') }}
      onDone={onDone}
      onClose={onClose}
    >
      <div className="menu-fields">
        <Field label={t('Item name')}>
          <TextInput value={draft.name} onChange={(e) => edit({ name: e.target.value })} />
        </Field>
        <Field label={t('Short code')} hint={t('Type this in billing search')}>
          <TextInput value={draft.shortCode} onChange={(e) => edit({ shortCode: e.target.value })} />
        </Field>
        <Field label={t('Category')}>
          <Select value={draft.categoryId ?? ''} onChange={(e) => edit({ categoryId: Number(e.target.value) })}>
            {categories.map((category) => (
              <option key={category.id} value={category.id}>
                {category.name}
              </option>
            ))}
          </Select>
        </Field>
        <Field label={t('Type')}>
          <Select value={draft.isVeg ? 'veg' : 'nonveg'} onChange={(e) => edit({ isVeg: e.target.value === 'veg' })}>
            <option value="veg">{t('Veg')}</option>
            <option value="nonveg">{t('Non-veg')}</option>
          </Select>
        </Field>
        {gst ? (
          <Field label={t('GST %')}>
            <Select value={draft.taxRate} onChange={(e) => edit({ taxRate: Number(e.target.value) })}>
              {/* A rate stored by an import stays choosable as it is. */}
              {(gstRates as readonly number[]).includes(draft.taxRate) ? null : <option value={draft.taxRate}>{draft.taxRate}%</option>}
              {gstRates.map((rate) => (
                <option key={rate} value={rate}>
                  {rate}%
                </option>
              ))}
            </Select>
          </Field>
        ) : null}
        {/* Without GST a stored code that the program no longer takes still shows, so that it can be put right. */}
        {gst || hsnBreaksRule(item?.hsn ?? '') ? (
          <Field label={t('HSN / SAC code')} hint={t('For the GST report (restaurant service: 996331)')}>
            <TextInput value={draft.hsn} onChange={(e) => edit({ hsn: e.target.value })} />
          </Field>
        ) : null}
        <Field label={t('Display order')}>
          <TextInput type="number" step={1} value={draft.sort} onChange={(e) => edit({ sort: e.target.value })} />
        </Field>
        {draft.sized ? null : (
          <Field label={t('Price (₹)')}>
            <TextInput type="number" min={0} step="any" value={draft.price} onChange={(e) => edit({ price: e.target.value })} />
          </Field>
        )}
        <label className="menu-check">
          <input type="checkbox" checked={draft.available} onChange={(e) => edit({ available: e.target.checked })} />
          {t('In stock')}
        </label>
      </div>

      <section className="menu-section" aria-label={t('Variants (sizes / portions)')}>
        <div className="menu-section-head">
          <div>
            <h3>{t('Variants (sizes / portions)')}</h3>
            <p className="menu-field-hint">{t('e.g. Half / Full, 500 ml / 1 Ltr / 2 Ltr — each with its own price')}</p>
          </div>
          <Switch on={draft.sized} label={t('Variants (sizes / portions)')} onChange={(on) => setDraft((d) => switchSizes(d, on))} />
        </div>
        {draft.sized ? (
          <>
            {draft.variants.map((row, index) => (
              <div key={row.key} className="menu-variant">
                <TextInput
                  aria-label={t('Variant name {n}', { n: index + 1 })}
                  placeholder={t('Half')}
                  value={row.name}
                  onChange={(e) => editRow(row.key, { name: e.target.value })}
                />
                <TextInput
                  type="number"
                  min={0}
                  step="any"
                  aria-label={t('Price (₹) of variant {n}', { n: index + 1 })}
                  placeholder={t('Price (₹)')}
                  value={row.price}
                  onChange={(e) => editRow(row.key, { price: e.target.value })}
                />
                <Switch
                  on={row.available}
                  label={t('In stock: variant {n}', { n: index + 1 })}
                  onChange={(available) => editRow(row.key, { available })}
                />
                <Button
                  variant="ghost"
                  className="menu-icon"
                  aria-label={t('Remove variant {n}', { n: index + 1 })}
                  onClick={() => setDraft((d) => ({ ...d, variants: d.variants.filter((x) => x.key !== row.key) }))}
                >
                  <X size={16} aria-hidden />
                </Button>
              </div>
            ))}
            <div className="menu-chips">
              <Button onClick={() => addRow()}>
                <Plus size={16} aria-hidden />
                {t('Add variant')}
              </Button>
              {quickChips(draft.variants).map((name) => (
                <button key={name} type="button" className="menu-chip" onClick={() => addRow(name)}>
                  {`+ ${name}`}
                </button>
              ))}
            </div>
          </>
        ) : null}
      </section>

      <section className="menu-section" aria-label={t('Add-ons')}>
        <div>
          <h3>{t('Add-ons')}</h3>
          <p className="menu-field-hint">{t('Extra Cheese, Extra Butter… Create groups in Settings → Add-ons.')}</p>
        </div>
        {addonGroups.length === 0 ? (
          <p className="menu-field-hint">{t('No add-on groups yet.')}</p>
        ) : (
          <div className="menu-chips">
            {addonGroups.map((group) => {
              const linked = draft.addonGroupIds.includes(group.id);
              return (
                <button
                  key={group.id}
                  type="button"
                  aria-pressed={linked}
                  className={linked ? 'menu-chip menu-chip-on' : 'menu-chip'}
                  onClick={() => edit({ addonGroupIds: toggleId(draft.addonGroupIds, group.id) })}
                >
                  {`${linked ? '✓' : '+'} ${group.name}`}
                </button>
              );
            })}
          </div>
        )}
      </section>
    </RecordDialog>
  );
}
