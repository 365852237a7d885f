import { Download, RefreshCw } from 'lucide-react';
import { useState } from 'react';
import { saveCsv } from '../../shared/csv';
import {
  feedbackCsvHeader,
  feedbackCsvRows,
  feedbackOn,
  feedbackSummary,
  isLowRating,
  listFeedback,
  ratingsBetween,
  ratingTime,
  replyToFeedback,
  stars,
} from '../../shared/feedback';
import { useT } from '../../shared/i18n/language';
import { useSettings } from '../../shared/settings';
import { useAction } from '../../shared/ui/action';
import { Button, Card, ListTable, StatCard } from '../../shared/ui/controls';
import { Loaded } from '../../shared/ui/Loaded';
import { useToast } from '../../shared/ui/toast';
import { useLoad } from '../../shared/useLoad';
import { whatsappNumber } from '../../shared/whatsapp';

/** The customers' star ratings of the chosen dates, from the online service. */
export function FeedbackReport({ from, to }: { from: string; to: string }) {
  const t = useT();
  const { settings } = useSettings();
  const run = useAction();
  const toast = useToast();
  const on = feedbackOn(settings);
  const [refreshing, setRefreshing] = useState(false);
  // Newer settings (another account key, say) mean loading again; a phone's change does not touch the ratings.
  const feedback = useLoad(on ? JSON.stringify(settings) : null, () => listFeedback(settings), { refreshOnChange: false });

  const refresh = () => {
    setRefreshing(true);
    // The reload shows its own failure; the button comes back either way.
    void feedback.reload().then(() => setRefreshing(false));
  };

  if (!on) {
    return (
      <Card className="reports-bars">
        <p className="reports-none">
          {t('Ratings come from the link in WhatsApp bills. Turn on "Ask customers to rate" in the billing settings and enter the account key to see them here.')}
        </p>
      </Card>
    );
  }

  const loading = refreshing || (feedback.data === undefined && !feedback.error);
  const entries = feedback.data ?? [];
  const shown = ratingsBetween(entries, from, to);
  const summary = feedbackSummary(shown);
  const exportCsv = async () => {
    const path = await run(() => saveCsv(`feedback-${from}-to-${to}`, feedbackCsvHeader, feedbackCsvRows(shown)));
    if (path) toast(t('Saved to {path}', { path }), 'ok');
  };

  return (
    <>
      <Loaded load={feedback}>{() => null}</Loaded>
      <div className="reports-cards">
        <StatCard label={t('Average rating')} value={summary.average === null ? '—' : `${summary.average} ★`} highlight />
        <StatCard label={t('Ratings')} value={summary.count} />
        <StatCard label={t('Happy (4–5 ★)')} value={summary.happy} sub={t('sent on to Google reviews')} />
        <StatCard label={t('Unhappy (1–3 ★)')} value={summary.unhappy} sub={t('only you see these')} />
      </div>
      <div className="reports-feedback-tools">
        <Button onClick={refresh} disabled={loading}>
          <RefreshCw size={16} aria-hidden />
          {t('Refresh')}
        </Button>
        {shown.length ? (
          <Button onClick={() => void exportCsv()}>
            <Download size={16} aria-hidden />
            {t('Export CSV')}
          </Button>
        ) : null}
      </div>
      <Card className="reports-bars">
        {feedback.data === undefined && !feedback.error ? null : refreshing ? (
          <div className="reports-none">{t('Loading…')}</div>
        ) : shown.length === 0 ? (
          <div className="reports-none">{t('No ratings in these dates yet.')}</div>
        ) : (
          <ListTable
            head={[t('When'), t('Bill'), t('Rating'), t('Comment'), { label: '' }]}
            rows={shown.map((entry, index) => ({
              key: `${entry.id}-${index}`,
              cells: [
                ratingTime(entry),
                entry.bill_no,
                <span
                  key="r"
                  className={isLowRating(entry) ? 'reports-feedback-stars reports-feedback-stars-low' : 'reports-feedback-stars'}
                  aria-label={t('{n} of 5 stars', { n: entry.rating })}
                >
                  {stars(entry.rating)}
                </span>,
                entry.comment ? entry.comment : <span key="c" className="reports-feedback-muted">—</span>,
                isLowRating(entry) && whatsappNumber(entry.phone) ? (
                  <Button key="p" onClick={() => void run(() => replyToFeedback(settings, entry))}>
                    {t('Reply')}
                  </Button>
                ) : null,
              ],
            }))}
          />
        )}
      </Card>
    </>
  );
}
