import { useEffect, useState } from 'react';
import { api } from '../../shared/api';
import { formatDateTime } from '../../shared/dates';
import { useLanguage } from '../../shared/i18n/language';
import { capitalised } from '../../shared/i18n/translate';
import { listOf } from '../../shared/newest';
import type { StockItem, StockMove } from '../../shared/records';
import { Empty, ListTable } from '../../shared/ui/controls';
import { Dialog } from '../../shared/ui/Dialog';
import { formatQty } from './inventory';

/** The journal of one stock item, newest first. A failed load shows an empty journal. */
export function HistoryDialog({ item, onClose }: { item: StockItem; onClose: () => void }) {
  const { t, lang } = useLanguage();
  const [moves, setMoves] = useState<StockMove[] | null>(null);

  useEffect(() => {
    let live = true;
    api.stockMoves(item.id).then(
      (answer) => live && setMoves(listOf(answer)),
      () => live && setMoves([]),
    );
    return () => {
      live = false;
    };
  }, [item.id]);

  return (
    <Dialog title={t('{name} · history', { name: item.name })} onClose={onClose}>
      {moves && moves.length === 0 ? (
        <Empty text={t('No movements yet')} />
      ) : (
        <ListTable
          head={[t('When'), t('Reason'), { label: t('Qty'), right: true }, t('Note')]}
          rows={(moves ?? []).map((move) => ({
            key: move.id,
            cells: [
              formatDateTime(move.createdAt, lang),
              `${t(capitalised(move.reason))}${move.refId != null ? ` #${move.refId}` : ''}`,
              <span className={move.qty < 0 ? 'amount-owed' : 'amount-gained'}>
                {move.qty > 0 ? '+' : ''}
                {formatQty(move.qty)} {item.unit}
              </span>,
              move.note || '—',
            ],
          }))}
        />
      )}
    </Dialog>
  );
}
