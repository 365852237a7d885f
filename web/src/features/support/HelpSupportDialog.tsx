import { CheckCircle2, Headset, LifeBuoy, MessageCircle, RefreshCw, Send, Video } from 'lucide-react';
import { useEffect, useState } from 'react';
import { api } from '../../shared/api';
import { shellOpener } from '../../shared/bridge';
import { errorText } from '../../shared/errors';
import { APP_VERSION } from '../../shared/update';
import { useT } from '../../shared/i18n/language';
import { reportProblem } from '../../shared/reporting';
import { useSettings } from '../../shared/settings';
import { copySupportDetails } from '../../shared/support';
import { Dialog } from '../../shared/ui/Dialog';
import { useToast } from '../../shared/ui/toast';
import { useLatest } from '../../shared/useLatest';
import { openWhatsApp, whatsappNumber } from '../../shared/whatsapp';
import type { JoinableSession } from './support';
import './support.css';

type Sent = 'none' | 'sent' | 'saved';

/** The summary goes to the clipboard for a WhatsApp chat with support. */
export function SupportCopyButton({ className = '' }: { className?: string }) {
  const t = useT();
  const toast = useToast();
  return (
    <button
      type="button"
      className={`btn btn-ghost support-copy ${className}`}
      title={t('Restaurant, app version, printer and last backup')}
      onClick={() => {
        copySupportDetails()
          .then(() => toast(t('Support details copied — paste them on WhatsApp')))
          .catch((error) => toast(errorText(error), 'error'));
      }}
    >
      <LifeBuoy size={15} aria-hidden />
      {t('Copy details for support')}
    </button>
  );
}

/**
 * Help & support: a meeting with the vendor's staff when they have started
 * one, WhatsApp otherwise, and the problem the user types, sent with the
 * summary they can read here first. The session and the contact are the
 * online-service provider's; `refresh` asks the service again and answers
 * the session it found, or none.
 */
export function HelpSupportDialog({
  session,
  contact,
  refresh,
  onClose,
}: {
  session: JoinableSession | null;
  contact: string;
  refresh: () => Promise<JoinableSession | null>;
  onClose: () => void;
}) {
  const t = useT();
  const toast = useToast();
  const { settings } = useSettings();
  const [checking, setChecking] = useState(false);
  const [summary, setSummary] = useState('');
  const [text, setText] = useState('');
  const [sending, setSending] = useState(false);
  const [sent, setSent] = useState<Sent>('none');
  const latestRefresh = useLatest(refresh);

  useEffect(() => {
    latestRefresh.current().catch(() => {});
    // What goes with a report is shown before it is sent.
    api.supportDetails().then(setSummary, () => {});
  }, [latestRefresh]);

  const check = async () => {
    setChecking(true);
    const found = await refresh().catch(() => null);
    setChecking(false);
    if (!found) toast(t("No support session yet. Call Lumvaro and we'll start one for you."), 'error');
  };

  const send = async () => {
    setSending(true);
    const done = await reportProblem(settings, text, summary || undefined).catch(() => false);
    setSending(false);
    setText('');
    setSent(done ? 'sent' : 'saved');
  };

  const chatNumber = whatsappNumber(contact);
  return (
    <Dialog
      width="medium"
      onClose={onClose}
      title={
        <span className="support-title">
          <LifeBuoy size={20} aria-hidden /> {t('Help & support')}
        </span>
      }
      footer={
        <div className="support-footer">
          <span className="field-hint">Lumvaro {APP_VERSION}</span>
          <SupportCopyButton className="support-small" />
        </div>
      }
    >
      <p className="field-hint">{t('We can see your screen (or help on it) when you allow it.')}</p>
      <section className={`support-section ${session ? 'support-live' : ''}`} aria-label={t('Live support')}>
        <h3>
          <Headset size={17} aria-hidden /> {t('Live support')}
        </h3>
        {session ? (
          <>
            <p>
              {t('Lumvaro support is waiting in a meeting. Join and share your screen.')}
              {session.note ? ` ${session.note}` : ''}
            </p>
            <button
              type="button"
              className="btn btn-success"
              onClick={() => shellOpener.openUrl(session.link).catch((error) => toast(errorText(error), 'error'))}
            >
              <Video size={17} aria-hidden /> {t('Join support meeting')}
            </button>
          </>
        ) : (
          <>
            <p>{t("Call or WhatsApp Lumvaro. We'll set up a session, then press the button below.")}</p>
            <div className="support-row">
              <button type="button" className="btn" disabled={checking} onClick={() => void check()}>
                <RefreshCw size={16} aria-hidden /> {checking ? t('Checking…') : t('Check for support session')}
              </button>
              {chatNumber ? (
                <button
                  type="button"
                  className="btn"
                  onClick={() =>
                    openWhatsApp(settings, contact, `Hi Lumvaro, I need help.\nRestaurant: ${settings.restaurant_name ?? ''}`).catch(
                      (error) => toast(errorText(error), 'error'),
                    )
                  }
                >
                  <MessageCircle size={16} aria-hidden /> {t('WhatsApp Lumvaro')}
                </button>
              ) : null}
            </div>
          </>
        )}
      </section>
      <section className="support-section" aria-label={t('Report a problem')}>
        <h3>
          <Send size={17} aria-hidden /> {t('Report a problem')}
        </h3>
        <p className="field-hint">
          {t('The app version and printer details below are attached. No bills or customer data are sent.')}
        </p>
        <textarea
          aria-label={t('What went wrong?')}
          rows={3}
          value={text}
          placeholder={t("e.g. The bill doesn't print on the kitchen printer since morning")}
          onChange={(event) => {
            setText(event.target.value);
            setSent('none');
          }}
        />
        {summary ? (
          <details className="support-summary">
            <summary>{t('What is attached')}</summary>
            <pre>{summary}</pre>
          </details>
        ) : null}
        <button
          type="button"
          className="btn btn-primary support-send"
          disabled={sending || text.trim() === ''}
          onClick={() => void send()}
        >
          <Send size={16} aria-hidden /> {sending ? t('Sending…') : t('Send to Lumvaro')}
        </button>
        {sent === 'sent' ? (
          <p className="support-sent" role="status">
            <CheckCircle2 size={15} aria-hidden /> {t("Sent ✓ We'll look at it and get back to you.")}
          </p>
        ) : sent === 'saved' ? (
          <p className="support-saved" role="status">
            {t('Saved. It will be sent automatically when the internet is back.')}
          </p>
        ) : null}
      </section>
    </Dialog>
  );
}
