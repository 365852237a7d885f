import { Plus, Trash2 } from 'lucide-react';
import { useEffect, useRef, useState } from 'react';
import { api } from '../../shared/api';
import { useT } from '../../shared/i18n/language';
import { formatMoney } from '../../shared/money';
import { listOf } from '../../shared/newest';
import type { Item, RecipeLine, StockItem } from '../../shared/records';
import { useAction } from '../../shared/ui/action';
import { Button, DialogButtons, Select, TextInput } from '../../shared/ui/controls';
import { Dialog } from '../../shared/ui/Dialog';
import { foodCost, numberOf } from './inventory';

interface DraftLine {
  key: number;
  variantId: number | null;
  stockItemId: number;
  qty: string;
}

/** What one plate (or one size of it) takes from stock, and what that costs against its price. */
export function RecipeDialog({
  item,
  stock,
  onSaved,
  onClose,
}: {
  item: Item;
  stock: StockItem[];
  onSaved: () => Promise<void>;
  onClose: () => void;
}) {
  const t = useT();
  const run = useAction();
  const [lines, setLines] = useState<DraftLine[]>([]);
  const nextKey = useRef(1);
  const variants = item.variants ?? [];

  useEffect(() => {
    let live = true;
    api.getRecipe(item.id).then(
      (answer) => {
        if (!live) return;
        setLines(listOf(answer).map((line) => ({ key: nextKey.current++, variantId: line.variantId, stockItemId: line.stockItemId, qty: String(line.qty) })));
      },
      () => undefined,
    );
    return () => {
      live = false;
    };
  }, [item.id]);

  const edit = (key: number, change: Partial<DraftLine>) => setLines((all) => all.map((line) => (line.key === key ? { ...line, ...change } : line)));
  const add = () => setLines((all) => [...all, { key: nextKey.current++, variantId: null, stockItemId: stock[0].id, qty: '0' }]);
  const sent: RecipeLine[] = lines.map((line) => ({ variantId: line.variantId, stockItemId: line.stockItemId, qty: numberOf(line.qty) }));
  const costs = foodCost(item, sent, stock);

  const save = async () => {
    const done = await run(async () => {
      await api.saveRecipe(item.id, sent);
      await onSaved();
      return true;
    }, t('Recipe saved'));
    if (done) onClose();
  };

  return (
    <Dialog
      title={t('Recipe · {name}', { name: item.name })}
      onClose={onClose}
      footer={
        <DialogButtons onCancel={onClose} onClick={save}>
          {t('Save recipe')}
        </DialogButtons>
      }
    >
      <p className="inventory-muted">{t('Quantity used for one plate/unit. Leave "Applies to" as "All sizes" unless a size uses a different amount.')}</p>
      {lines.length === 0 ? <p className="inventory-muted">{t('No ingredients yet')}</p> : null}
      <div className="inventory-lines">
        {lines.map((line, index) => {
          const unit = stock.find((s) => s.id === line.stockItemId)?.unit ?? '';
          return (
            <div key={line.key} className="inventory-line-row">
              <Select
                aria-label={t('Ingredient {n}', { n: index + 1 })}
                value={String(line.stockItemId)}
                onChange={(e) => edit(line.key, { stockItemId: Number(e.target.value) })}
              >
                {stock.map((s) => (
                  <option key={s.id} value={s.id}>
                    {s.name} ({s.unit})
                  </option>
                ))}
              </Select>
              <Select
                aria-label={t('Applies to')}
                disabled={variants.length === 0}
                value={line.variantId === null ? '' : String(line.variantId)}
                onChange={(e) => edit(line.key, { variantId: e.target.value === '' ? null : Number(e.target.value) })}
              >
                <option value="">{t('All sizes')}</option>
                {variants.map((v) => (
                  <option key={v.id} value={v.id}>
                    {t('{name} only', { name: v.name })}
                  </option>
                ))}
              </Select>
              <span className="inventory-qty">
                <TextInput
                  type="number"
                  min={0}
                  step={0.001}
                  aria-label={t('Quantity ({unit})', { unit })}
                  value={line.qty}
                  onChange={(e) => edit(line.key, { qty: e.target.value })}
                />
                <span className="inventory-unit">{unit}</span>
              </span>
              <Button
                variant="ghost"
                className="inventory-icon"
                aria-label={t('Remove ingredient {n}', { n: index + 1 })}
                title={t('Remove')}
                onClick={() => setLines((all) => all.filter((l) => l.key !== line.key))}
              >
                <Trash2 size={16} aria-hidden />
              </Button>
            </div>
          );
        })}
      </div>
      <Button disabled={stock.length === 0} onClick={add}>
        <Plus size={16} aria-hidden />
        {t('Add ingredient')}
      </Button>
      <div className="inventory-cost card">
        <h3>{t('Food cost')}</h3>
        {costs.map((row) => (
          <div key={row.variantId ?? 'plate'} className="inventory-cost-row">
            <span>{row.name ?? t('Per plate')}</span>
            <span className={row.high ? 'amount-owed' : 'amount-gained'}>
              {t('{cost} of {price}', { cost: formatMoney(row.cost), price: formatMoney(row.price) })} · {row.percent}%
            </span>
          </div>
        ))}
      </div>
    </Dialog>
  );
}
