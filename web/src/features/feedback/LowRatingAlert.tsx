import { MessageCircle, X } from 'lucide-react';
import { useEffect, useState } from 'react';
import { api } from '../../shared/api';
import {
  alertStart,
  feedbackOn,
  kAlertPollMs,
  listFeedback,
  nextAlerts,
  nextStart,
  replyToFeedback,
  type FeedbackEntry,
} from '../../shared/feedback';
import { useT } from '../../shared/i18n/language';
import { accountKeyOf } from '../../shared/service';
import { useSession } from '../../shared/session';
import { useSettings } from '../../shared/settings';
import { useAction } from '../../shared/ui/action';
import { Button } from '../../shared/ui/controls';
import { useLatest } from '../../shared/useLatest';
import { whatsappNumber } from '../../shared/whatsapp';
import './lowRating.css';

/**
 * Asks the online service for new ratings at once and every ten minutes, and
 * shows the unhappy ones to an owner or manager in a card at the bottom right.
 * The list lives in memory only; `feedback_seen` keeps a rating from being
 * alerted twice. A failed poll is silent: the next one tries again.
 */
export function LowRatingAlert({ aside = false }: { aside?: boolean }) {
  const t = useT();
  const { settings } = useSettings();
  const { user } = useSession();
  const run = useAction();
  const [alerts, setAlerts] = useState<FeedbackEntry[]>([]);
  const latest = useLatest(settings);
  const on = feedbackOn(settings);
  const key = accountKeyOf(settings);
  const enabled = settings.feedback_enabled;

  useEffect(() => {
    if (!on) return;
    let stopped = false;
    let polling = false;
    let since = alertStart(latest.current.feedback_seen);
    const poll = async () => {
      if (polling || !navigator.onLine) return;
      polling = true;
      try {
        const fetched = await listFeedback(latest.current, since).catch((): FeedbackEntry[] => []);
        if (stopped || fetched.length === 0) return;
        const next = nextStart(since, fetched);
        if (next !== since) {
          since = next;
          await api.saveSettings({ feedback_seen: next }).catch(() => {});
        }
        if (!stopped) setAlerts((list) => nextAlerts(list, fetched));
      } finally {
        polling = false;
      }
    };
    void poll();
    const timer = setInterval(() => void poll(), kAlertPollMs);
    return () => {
      stopped = true;
      clearInterval(timer);
    };
    // The key and the switch restart the polling; other settings are read afresh at each poll.
  }, [on, key, enabled, latest]);

  const first = alerts[0];
  if (!first || (user?.role !== 'owner' && user?.role !== 'manager')) return null;
  const more = alerts.length - 1;
  return (
    <section className={aside ? 'lowrating lowrating-aside' : 'lowrating'} role="region" aria-label={t('Low rating')} aria-live="polite">
      <div className="lowrating-head">
        <b>{t('{n}-star rating for bill {bill}', { n: first.rating, bill: first.bill_no })}</b>
        <button
          type="button"
          className="lowrating-close"
          title={t('Close')}
          aria-label={t('Close')}
          onClick={() => setAlerts((list) => list.slice(1))}
        >
          <X size={18} aria-hidden />
        </button>
      </div>
      <p className="lowrating-comment">{first.comment || t('No comment')}</p>
      <div className="lowrating-foot">
        {whatsappNumber(first.phone) ? (
          <Button variant="success" onClick={() => void run(() => replyToFeedback(settings, first))}>
            <MessageCircle size={16} aria-hidden />
            {t('Reply on WhatsApp')}
          </Button>
        ) : null}
        {more > 0 ? <span className="lowrating-more">{t('{n} more', { n: more })}</span> : null}
      </div>
    </section>
  );
}
