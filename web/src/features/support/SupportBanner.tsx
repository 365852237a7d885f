import { Headset } from 'lucide-react';
import { useT } from '../../shared/i18n/language';
import { useSupport } from './SupportContext';
import './support.css';

/**
 * While support waits in a meeting, a line above the screens says so and
 * opens Help & support to join. The note is the service's text: shown as
 * text, never read as markup.
 */
export function SupportBanner() {
  const t = useT();
  const { session, openHelp } = useSupport();
  if (!session) return null;
  const text = t('Lumvaro support is ready to help you.') + (session.note ? ` ${session.note}` : '');
  return (
    <div className="support-banner" role="status">
      <Headset size={18} aria-hidden />
      {/* A long note is cut here; the whole of it is in Help & support. */}
      <span className="support-banner-text" title={text}>
        {text}
      </span>
      <button type="button" className="btn btn-success" onClick={openHelp}>
        {t('Join')}
      </button>
    </div>
  );
}
