import { useEffect, useState } from 'react';
import { api } from '../../shared/api';
import { useT } from '../../shared/i18n/language';
import { formatMoney } from '../../shared/money';
import { orderTypeLabel } from '../../shared/orders';
import { useAction } from '../../shared/ui/action';
import { Empty } from '../../shared/ui/controls';
import { Dialog } from '../../shared/ui/Dialog';
import type { OrderSummary } from '../../shared/records';
import './dialogs.css';

/** Picks another open order whose lines move into this one. The caller merges and closes the dialog. */
export function MergeDialog({
  currentOrderId,
  onMerge,
  onClose,
}: {
  currentOrderId: number;
  onMerge: (order: OrderSummary) => void;
  onClose: () => void;
}) {
  const t = useT();
  const run = useAction();
  const [orders, setOrders] = useState<OrderSummary[] | null>(null);

  useEffect(() => {
    let live = true;
    void run(() => api.runningOrders()).then((answer) => {
      if (!live || !answer) return;
      setOrders(answer.filter((order) => order.id !== currentOrderId));
    });
    return () => {
      live = false;
    };
  }, [run, currentOrderId]);

  const label = (order: OrderSummary) =>
    order.tableName ? t('Table {name}', { name: order.tableName }) : `${t(orderTypeLabel(order.orderType))} #${order.id}`;

  return (
    <Dialog title={t('Merge into this bill')} onClose={onClose} width="medium">
      <div className="bill-dlg-stack">
        <p className="bill-dlg-hint">{t("The chosen order's items and KOTs move here; its table becomes free.")}</p>
        {orders && orders.length === 0 ? <Empty text={t('No other open orders')} /> : null}
        {orders && orders.length > 0 ? (
          <div className="bill-dlg-list">
            {orders.map((order) => (
              <button key={order.id} type="button" className="bill-dlg-list-row" onClick={() => onMerge(order)}>
                <span className="bill-dlg-list-main">{label(order)}</span>
                <span className="bill-dlg-list-sub">
                  {t('{n} {n|item|items}', { n: order.itemCount })} · {formatMoney(order.total)}
                </span>
              </button>
            ))}
          </div>
        ) : null}
      </div>
    </Dialog>
  );
}
