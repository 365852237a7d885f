import { useEffect, useRef, useState } from 'react';
import { api } from '../../shared/api';
import { formatDateTime } from '../../shared/dates';
import { useLanguage } from '../../shared/i18n/language';
import { capitalised } from '../../shared/i18n/translate';
import { formatMoney } from '../../shared/money';
import { useNavigation } from '../../shared/navigation';
import { listOf } from '../../shared/newest';
import { OrderDetailDialog } from '../../shared/orderdetail/OrderDetailDialog';
import { phoneTyped } from '../../shared/phone';
import { orderTypeLabel, payModeLabel } from '../../shared/orders';
import type { Customer, CustomerOrder, LoyaltyMove } from '../../shared/records';
import { useSession } from '../../shared/session';
import { useSettings } from '../../shared/settings';
import { switchOn } from '../../shared/switches';
import { useAction } from '../../shared/ui/action';
import { Button, DialogButtons, Field, ListTable, StatCard, TextInput } from '../../shared/ui/controls';
import { Dialog } from '../../shared/ui/Dialog';
import { useToast } from '../../shared/ui/toast';
import { errorText } from '../../shared/errors';
import { openWhatsApp, whatsappNumber } from '../../shared/whatsapp';
import { AdjustPointsDialog } from './AdjustPointsDialog';
import { messageText, moveKinds, templates } from './customers';

/** One customer: details, what they spent and owe, their points, a WhatsApp note, and their orders. */
export function CustomerDialog({
  customer,
  toMessage,
  onSaved,
  onClose,
}: {
  customer?: Customer;
  toMessage: boolean;
  /** Reads the list again after a save; the dialog closes once it has. */
  onSaved: () => Promise<void>;
  onClose: () => void;
}) {
  const { t, lang } = useLanguage();
  const { settings } = useSettings();
  const session = useSession();
  const run = useAction();
  const toast = useToast();
  const [draft, setDraft] = useState({
    phone: customer?.phone ?? '',
    name: customer?.name ?? '',
    address: customer?.address ?? '',
    notes: customer?.notes ?? '',
  });
  const [points, setPoints] = useState(customer?.points ?? 0);
  const [orders, setOrders] = useState<CustomerOrder[]>([]);
  const [moves, setMoves] = useState<LoyaltyMove[]>([]);
  const [adjusting, setAdjusting] = useState(false);
  const [openOrder, setOpenOrder] = useState<number | null>(null);
  const { navigate } = useNavigation();
  const loyaltyOn = switchOn(settings, 'loyalty_enabled');
  const shown = { name: customer?.name ?? '', points };
  const [message, setMessage] = useState(() => messageText('thanks', shown, settings, t));
  const messageBox = useRef<HTMLTextAreaElement>(null);
  const edit = (change: Partial<typeof draft>) => setDraft((d) => ({ ...d, ...change }));
  const id = customer?.id;

  const loadMoves = async (customerId: number) => {
    try {
      setMoves(listOf(await api.loyaltyHistory(customerId)));
    } catch {
      setMoves([]);
    }
  };

  useEffect(() => {
    if (id === undefined) return;
    let live = true;
    // Either list that cannot be read stays empty: the details above are what the cashier came for.
    api.customerOrders(id).then(
      (answer) => live && setOrders(listOf(answer)),
      () => undefined,
    );
    api.loyaltyHistory(id).then(
      (answer) => live && setMoves(listOf(answer)),
      () => undefined,
    );
    return () => {
      live = false;
    };
  }, [id]);

  useEffect(() => {
    if (!toMessage) return;
    const frame = requestAnimationFrame(() => messageBox.current?.focus());
    return () => cancelAnimationFrame(frame);
  }, [toMessage]);

  const save = async () => {
    const row = {
      ...(id !== undefined ? { id } : {}),
      phone: draft.phone.trim(),
      name: draft.name.trim(),
      address: draft.address,
      notes: draft.notes,
    };
    const done = await run(async () => {
      await api.crudSave('customers', row);
      await onSaved();
      return true;
    }, t('Customer saved'));
    if (done) onClose();
  };

  const sendMessage = async () => {
    try {
      await openWhatsApp(settings, customer?.phone ?? '', message.trim());
    } catch (error) {
      toast(t(errorText(error)), 'error');
    }
  };

  const title = customer ? customer.name || customer.phone : t('New customer');
  const canChat = customer !== undefined && whatsappNumber(customer.phone) !== null;
  const canAdjustPoints = session.level('discount') !== 'deny';

  return (
    <>
    <Dialog
      title={title}
      onClose={onClose}
      footer={
        <DialogButtons onCancel={onClose} cancelText={t('Close')} problem={draft.phone.trim() ? null : t('A customer needs a mobile number.')} onClick={save}>
          {t('Save')}
        </DialogButtons>
      }
    >
      <div className="customers-grid">
        <Field label={t('Mobile')}>
          <TextInput type="tel" value={draft.phone} onChange={(e) => edit({ phone: phoneTyped(e.target.value) })} />
        </Field>
        <Field label={t('Name')}>
          <TextInput value={draft.name} onChange={(e) => edit({ name: e.target.value })} />
        </Field>
        <Field label={t('Address')}>
          <TextInput value={draft.address} onChange={(e) => edit({ address: e.target.value })} />
        </Field>
        <Field label={t('Notes')} hint={t('e.g. likes less spicy, birthday 12 Mar')}>
          <TextInput value={draft.notes} onChange={(e) => edit({ notes: e.target.value })} />
        </Field>
      </div>
      {customer ? (
        <div className="customers-stats">
          <StatCard label={t('Visits')} value={customer.visits} />
          <StatCard label={t('Spent')} value={formatMoney(customer.spent)} />
          <StatCard label={t('Due')} value={<span className={customer.due > 0 ? 'amount-owed' : undefined}>{formatMoney(customer.due)}</span>} />
          {loyaltyOn ? (
            <StatCard
              label={t('Points')}
              value={`★ ${points}`}
              sub={
                canAdjustPoints ? (
                  <button type="button" className="customers-link" onClick={() => setAdjusting(true)}>
                    {t('Adjust')}
                  </button>
                ) : undefined
              }
            />
          ) : null}
        </div>
      ) : null}
      {canChat ? (
        <section className="customers-section" aria-labelledby="customers-wa-head">
          <h3 id="customers-wa-head">{t('WhatsApp message')}</h3>
          <div className="customers-chips">
            {templates
              .filter((entry) => entry.id !== 'points' || loyaltyOn)
              .map((entry) => (
                <Button key={entry.id} className="customers-chip" onClick={() => setMessage(messageText(entry.id, shown, settings, t))}>
                  {t(entry.label)}
                </Button>
              ))}
          </div>
          <textarea
            ref={messageBox}
            className="input customers-message"
            rows={3}
            aria-label={t('WhatsApp message')}
            value={message}
            onChange={(e) => setMessage(e.target.value)}
          />
          <div className="customers-send">
            <span className="customers-muted">{t('Opens WhatsApp on this computer with the message typed in. Press Send there.')}</span>
            <Button variant="success" disabled={!message.trim()} onClick={sendMessage}>
              {t('Open WhatsApp')}
            </Button>
          </div>
        </section>
      ) : null}
      {loyaltyOn && moves.length > 0 ? (
        <section className="customers-section" aria-labelledby="customers-points-head">
          <h3 id="customers-points-head">{t('Points history')}</h3>
          <ListTable
            head={[t('Date'), t('Type'), t('Bill'), t('Note'), { label: t('Points'), right: true }]}
            rows={moves.map((move) => ({
              key: move.id,
              cells: [
                formatDateTime(move.createdAt, lang),
                moveKinds[move.kind] ? t(moveKinds[move.kind]) : move.kind,
                move.billNo ?? '—',
                move.note || '—',
                <span className={move.points < 0 ? 'amount-owed' : 'amount-gained'}>
                  {move.points > 0 ? '+' : ''}
                  {move.points}
                </span>,
              ],
            }))}
          />
        </section>
      ) : null}
      {customer ? (
        <section className="customers-section" aria-labelledby="customers-orders-head">
          <h3 id="customers-orders-head">{t('Order history')}</h3>
          <ListTable
            head={[t('Bill'), t('Type'), t('Date'), t('Payment'), { label: t('Amount'), right: true }]}
            rows={orders.map((order) => ({
              key: order.id,
              cells: [
                order.billNo ?? `#${order.id}`,
                t(orderTypeLabel(order.orderType)),
                formatDateTime(order.createdAt, lang),
                order.status === 'paid'
                  ? t(payModeLabel(order.paymentMode ?? ''))
                  : t(capitalised(order.status)),
                formatMoney(order.total),
              ],
            }))}
            onRow={(row) => setOpenOrder(Number(row.key))}
          />
        </section>
      ) : null}
    </Dialog>
    {adjusting && customer ? (
      <AdjustPointsDialog
        customer={customer}
        balance={points}
        onDone={async (balance) => {
          setPoints(balance);
          await loadMoves(customer.id);
        }}
        onClose={() => setAdjusting(false)}
      />
    ) : null}
    {openOrder !== null ? (
      <OrderDetailDialog
        id={openOrder}
        onClose={() => setOpenOrder(null)}
        onOpen={(view) => {
          setOpenOrder(null);
          navigate(view);
        }}
      />
    ) : null}
    </>
  );
}
