import { AlertTriangle } from 'lucide-react';
import { useSyncExternalStore } from 'react';
import { useT } from '../../shared/i18n/language';
import { orderLabel } from '../../shared/orders';
import type { Translate } from './model';
import { dishText, dismissUnsaved, subscribeUnsaved, unsavedNow, type UnsavedNotice } from './unsavedNotices';
import './unsaved.css';

/** Why the dishes were not saved, and where they go now. */
function closedWords(notice: UnsavedNotice, label: string, t: Translate): string {
  switch (notice.status) {
    case 'paid':
      return t('{label} was settled before these dishes were saved. Put them on a new bill.', { label });
    case 'cancelled':
      return t('{label} was cancelled before these dishes were saved. Put them on a new bill.', { label });
    case 'merged':
      return t('{label} was merged into another bill before these dishes were saved. Add them to that bill.', { label });
    default:
      return t('{label} was closed before these dishes were saved. Put them on a new bill.', { label });
  }
}

/**
 * Above the screens, on every screen: the dishes a billing screen could not
 * save because their bill was closed elsewhere, until the cashier dismisses
 * them. The shell shows it; the billing screen fills it.
 */
export function UnsavedDishes() {
  const t = useT();
  const notices = useSyncExternalStore(subscribeUnsaved, unsavedNow);
  if (notices.length === 0) return null;
  return (
    <div className="bill-unsaved" aria-live="polite">
      {notices.map((notice) => {
        const label = orderLabel({ id: notice.orderId, orderType: notice.orderType, tableName: notice.tableName }, t);
        const title = t('Dishes not saved for {label}', { label });
        return (
          <section key={notice.orderId} className="bill-unsaved-notice" aria-label={title}>
            <AlertTriangle size={18} aria-hidden />
            <div className="bill-unsaved-words">
              <div className="bill-unsaved-title">{title}</div>
              <div>{closedWords(notice, label, t)}</div>
              <ul className="bill-unsaved-dishes">
                {notice.dishes.map((dish, place) => (
                  <li key={place}>{dishText(dish)}</li>
                ))}
              </ul>
            </div>
            <button
              type="button"
              className="btn btn-secondary"
              aria-label={t('Dismiss {what}', { what: title })}
              onClick={() => dismissUnsaved(notice.orderId)}
            >
              {t('Dismiss')}
            </button>
          </section>
        );
      })}
    </div>
  );
}
