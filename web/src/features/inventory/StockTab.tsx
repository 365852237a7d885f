import { AlertTriangle, Download, History, Plus, SlidersHorizontal } from 'lucide-react';
import { useState } from 'react';
import { saveCsv } from '../../shared/csv';
import { useT } from '../../shared/i18n/language';
import { formatMoney } from '../../shared/money';
import type { StockItem } from '../../shared/records';
import { useAction } from '../../shared/ui/action';
import { Button, Empty, ListTable, StatCard } from '../../shared/ui/controls';
import { AdjustStockDialog } from './AdjustStockDialog';
import { HistoryDialog } from './HistoryDialog';
import { formatQty, isLow, rowValue, stockCsvHeader, stockCsvRows, stockValue } from './inventory';
import { StockItemDialog } from './StockItemDialog';

type Open = { kind: 'edit'; item?: StockItem } | { kind: 'adjust'; item: StockItem } | { kind: 'history'; item: StockItem };

/** The stock on hand, its alerts and its worth. */
export function StockTab({ items, loaded, onChange }: { items: StockItem[]; loaded: boolean; onChange: () => Promise<void> }) {
  const t = useT();
  const run = useAction();
  const [open, setOpen] = useState<Open | null>(null);
  const low = items.filter(isLow).length;
  const close = () => setOpen(null);

  return (
    <>
      <div className="inventory-stats">
        <StatCard label={t('Stock items')} value={items.length} />
        <StatCard label={t('Low stock')} value={low} highlight={low > 0} />
        <StatCard label={t('Stock value')} value={formatMoney(stockValue(items))} />
      </div>
      <div className="inventory-tools">
        <Button onClick={() => run(() => saveCsv('stock', stockCsvHeader, stockCsvRows(items)), t('Saved to Documents/Lumvaro Exports'))}>
          <Download size={16} aria-hidden />
          {t('Export')}
        </Button>
        <Button variant="primary" data-new="" title="Alt+N" aria-keyshortcuts="Alt+N" onClick={() => setOpen({ kind: 'edit' })}>
          <Plus size={16} aria-hidden />
          {t('Add stock item')}
        </Button>
      </div>
      {loaded && items.length === 0 ? (
        <Empty text={t('Add raw materials (paneer, oil, rice…) to track stock. Link them to menu items in Recipes.')} />
      ) : (
        <div className="inventory-scroll">
          <ListTable
            head={[
              t('Item'),
              { label: t('In stock|quantity'), right: true },
              { label: t('Min level'), right: true },
              { label: t('Cost / unit'), right: true },
              { label: t('Value'), right: true },
              '',
            ]}
            rows={items.map((item) => {
              const isItemLow = isLow(item);
              return {
                key: item.id,
                cells: [
                  <button type="button" className="inventory-link" onClick={() => setOpen({ kind: 'edit', item })}>
                    {isItemLow ? <AlertTriangle size={14} className="inventory-warn" aria-label={t('Low stock')} /> : null}
                    {item.name}
                  </button>,
                  <span className={isItemLow ? 'amount-owed' : undefined}>
                    {formatQty(item.qty)} {item.unit}
                  </span>,
                  `${formatQty(item.minQty)} ${item.unit}`,
                  formatMoney(item.cost),
                  formatMoney(rowValue(item)),
                  <span className="inventory-row-tools">
                    <Button
                      variant="ghost"
                      className="inventory-icon"
                      title={t('Adjust stock')}
                      aria-label={t('Adjust stock of {name}', { name: item.name })}
                      onClick={() => setOpen({ kind: 'adjust', item })}
                    >
                      <SlidersHorizontal size={16} aria-hidden />
                    </Button>
                    <Button
                      variant="ghost"
                      className="inventory-icon"
                      title={t('History')}
                      aria-label={t('History of {name}', { name: item.name })}
                      onClick={() => setOpen({ kind: 'history', item })}
                    >
                      <History size={16} aria-hidden />
                    </Button>
                  </span>,
                ],
              };
            })}
          />
        </div>
      )}
      {open?.kind === 'edit' ? <StockItemDialog item={open.item} onDone={onChange} onClose={close} /> : null}
      {open?.kind === 'adjust' ? <AdjustStockDialog item={open.item} onDone={onChange} onClose={close} /> : null}
      {open?.kind === 'history' ? <HistoryDialog item={open.item} onClose={close} /> : null}
    </>
  );
}
