import { MessageCircle, Printer, SquarePen } from 'lucide-react';
import { useEffect, useState } from 'react';
import { api } from '../api';
import { formatDateTime } from '../dates';
import { errorText } from '../errors';
import { useEventHub } from '../eventHub';
import { useLanguage } from '../i18n/language';
import { formatMoney } from '../money';
import type { View } from '../navigation';
import { addonText, lineLabel, orderTypeLabel, paymentsText } from '../orders';
import { claimedJob, printKotJob, printSetupNow, reportKot } from '../print/kotPaper';
import { billLines } from '../print/layouts';
import { unwantedFrom, unwantedText } from '../print/unprinted';
import { useUnprinted } from '../print/UnprintedProvider';
import { printKot, printLines } from '../printing';
import { SendBillDialog } from '../SendBillDialog';
import { useSession } from '../session';
import { useSettings } from '../settings';
import { Dialog } from '../ui/Dialog';
import { Button } from '../ui/controls';
import { useToast } from '../ui/toast';
import { billedLines, detailActions, totalRows } from './orderDetail';
import type { Kot, Order } from '../records';
import './orderDetail.css';

/**
 * One order with its lines, totals, payments and KOTs, and what can still be
 * done with it. Opened from the orders list and from anywhere else that names
 * an order.
 */
export function OrderDetailDialog({ id, onClose, onOpen }: { id: number; onClose: () => void; onOpen: (view: View) => void }) {
  const { t, lang } = useLanguage();
  const { settings } = useSettings();
  const { printers } = useEventHub();
  const session = useSession();
  const toast = useToast();
  // A bill reprint that reaches paper is also the print the header was still waiting for; a KOT waiting there is
  // printed by the alerts' own press.
  const unprinted = useUnprinted();
  const [loaded, setLoaded] = useState<{ id: number; order: Order; kots: Kot[] } | null>(null);
  const [sending, setSending] = useState(false);
  const [busy, setBusy] = useState(false);

  useEffect(() => {
    let current = true;
    // Both answers or nothing: the dialog never shows an order without its KOTs.
    Promise.all([api.getOrder(id), api.listKots(id)]).then(
      ([order, kots]) => {
        if (current) setLoaded({ id, order, kots: Array.isArray(kots) ? kots : [] });
      },
      (error: unknown) => {
        if (current) toast(errorText(error), 'error');
      },
    );
    return () => {
      current = false;
    };
  }, [id, toast]);

  const shown = loaded?.id === id ? loaded : null;
  const order = shown?.order ?? null;
  const title = order?.billNo ? `${t('Order #{id}', { id })} · ${order.billNo}` : t('Order #{id}', { id });

  const run = async (work: () => Promise<void>) => {
    if (busy) return;
    setBusy(true);
    try {
      await work();
    } catch (error) {
      toast(errorText(error), 'error');
    } finally {
      setBusy(false);
    }
  };

  const reprintBill = (o: Order) =>
    run(async () => {
      // The program counts the duplicate and writes its audit entry together.
      await session.approveThen('reprint', async (approval) => {
        const again = await api.reprintBill(o.id, approval);
        setLoaded((was) => (was && was.id === o.id ? { ...was, order: again } : was));
        const { settings: current } = await printSetupNow({ settings, stations: printers });
        await printLines(billLines(again, current), current, { openDrawer: false });
        unprinted.billPrinted(o.id);
        toast(t('Duplicate bill sent to printer'), 'ok');
        return true;
      });
    });

  /** What of the ticket is on the kitchen's paper decides what its button prints; the program tells which. */
  const reprintKot = (kot: Kot) =>
    run(async () => {
      const notPrinted = () =>
        toast(
          t(
            'KOT #{n} is saved, but the bill printer did not print it, or only part of it. Check what came out, and that the printer is switched on, connected and has paper, then print it from the alerts at the top of the screen.',
            { n: kot.kotNo },
          ),
          'error',
        );
      const answer = await api.reprintKot(kot.id);
      switch (answer.kind) {
        case 'paper': {
          // A copy of what the kitchen has on paper: marked, so that nobody makes it twice. Stations that fail
          // print their part on the bill printer; the kitchen still gets it.
          const setup = await printSetupNow({ settings, stations: printers });
          await printKot(answer.kot, setup.settings, setup.stations, { mark: 'reprint' });
          toast(t('Sent to printer'), 'ok');
          return;
        }
        case 'alerts': {
          // The alerts' press prints it as the kitchen's paper is to get it, and it leaves them as if printed there.
          const pressed = await unprinted.print(answer.key);
          if (pressed === 'printed') toast(t('Sent to printer'), 'ok');
          else if (pressed === 'kept') notPrinted();
          return;
        }
        case 'claimed': {
          // Never on paper: its first paper, printed late, and the program is told what reached it.
          const setup = await printSetupNow({ settings, stations: printers });
          const { left } = await printKotJob(claimedJob(answer), setup, 'late');
          await reportKot((rest, doubt) => api.reportKotPrint(kot.id, answer.claim, rest, doubt), left, unprinted.keep, 'kot-reprint-report');
          if (left) notPrinted();
          else toast(t('Sent to printer'), 'ok');
          return;
        }
        case 'unwanted': {
          const unwanted = unwantedFrom(answer);
          if (unwanted) toast(unwantedText(unwanted, t));
          return;
        }
        case 'busy':
          toast(t('KOT #{n} is being printed by another counter window.', { n: answer.kotNo }));
          return;
      }
    });

  const actions = order ? detailActions(order, session.level('reprint') !== 'deny') : null;

  return (
    <>
      <Dialog
        title={title}
        onClose={onClose}
        width="medium"
        footer={
          order && actions ? (
            <div className="order-detail-actions">
              {actions.openInBilling ? (
                <Button
                  onClick={() =>
                    onOpen({
                      page: 'billing',
                      orderType: order.orderType,
                      orderId: order.id,
                      tableId: order.tableId ?? undefined,
                      tableName: order.tableName ?? undefined,
                    })
                  }
                >
                  <SquarePen size={16} /> {t('Open in billing')}
                </Button>
              ) : null}
              {actions.whatsapp ? (
                <Button title={t('Opens WhatsApp with the bill typed in; press Send there')} onClick={() => setSending(true)}>
                  <MessageCircle size={16} /> {t('WhatsApp bill')}
                </Button>
              ) : null}
              {actions.reprint ? (
                <Button variant="primary" disabled={busy} onClick={() => void reprintBill(order)}>
                  <Printer size={16} /> {t('Reprint bill')}
                </Button>
              ) : null}
            </div>
          ) : undefined
        }
      >
        {order && shown ? (
          <div className="order-detail">
            <dl className="order-facts">
              <dt>{t('Type')}</dt>
              <dd>
                {t(orderTypeLabel(order.orderType))}
                {order.tableName ? ` · ${t('Table {name}', { name: order.tableName })}` : ''}
              </dd>
              <dt>{t('Created')}</dt>
              <dd>{formatDateTime(order.createdAt, lang)}</dd>
              {order.customerName || order.customerPhone ? (
                <>
                  <dt>{t('Customer')}</dt>
                  <dd>{[order.customerName, order.customerPhone].filter(Boolean).join(' · ')}</dd>
                </>
              ) : null}
              {order.status === 'cancelled' ? (
                <>
                  <dt>{t('Cancel reason')}</dt>
                  <dd className="order-cancel-reason">{order.cancelReason}</dd>
                </>
              ) : null}
              {order.payments.length > 0 ? (
                <>
                  <dt>{t('Paid by')}</dt>
                  <dd>{paymentsText(order.payments, t)}</dd>
                </>
              ) : null}
            </dl>

            <table className="list order-lines">
              <thead>
                <tr>
                  <th>{t('Item')}</th>
                  <th className="right">{t('Qty')}</th>
                  <th className="right">{t('Rate')}</th>
                  <th className="right">{t('Amount')}</th>
                </tr>
              </thead>
              <tbody>
                {billedLines(order).map(({ line, rate, amount }) => (
                  <tr key={line.id}>
                    <td>
                      {lineLabel(line)}
                      {line.addons.length > 0 ? <div className="order-line-note">{addonText(line.addons)}</div> : null}
                      {line.note ? <div className="order-line-note">{line.note}</div> : null}
                    </td>
                    <td className="right">{line.qty}</td>
                    <td className="right">{formatMoney(rate)}</td>
                    <td className="right">{formatMoney(amount)}</td>
                  </tr>
                ))}
              </tbody>
            </table>

            <div className="order-totals">
              {totalRows(order).map(([label, amount]) => (
                <div key={label} className="order-total-row">
                  <span>{t(label)}</span>
                  <span>{formatMoney(amount)}</span>
                </div>
              ))}
              <div className="order-total-row order-total-grand">
                <span>{t('Total')}</span>
                <span>{formatMoney(order.total)}</span>
              </div>
            </div>

            {shown.kots.length > 0 ? (
              <section className="order-kots" aria-labelledby={`kots-${id}`}>
                <h3 id={`kots-${id}`}>{t('KOTs')}</h3>
                <div className="order-kot-buttons">
                  {shown.kots.map((kot) => (
                    <Button key={kot.id} disabled={busy} onClick={() => void reprintKot(kot)}>
                      <Printer size={14} /> {t('KOT #{kotNo} · {n} {n|item|items}', { kotNo: kot.kotNo, n: kot.items.length })}
                    </Button>
                  ))}
                </div>
              </section>
            ) : null}
          </div>
        ) : null}
      </Dialog>
      {sending && order ? <SendBillDialog order={order} phone={order.customerPhone} onDone={() => setSending(false)} /> : null}
    </>
  );
}
