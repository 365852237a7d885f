import { useEffect, useState } from 'react';
import { useLanguage } from '../../shared/i18n/language';

export function Clock() {
  const { locale } = useLanguage();
  const [now, setNow] = useState(() => new Date());
  useEffect(() => {
    const timer = setInterval(() => setNow(new Date()), 30_000);
    return () => clearInterval(timer);
  }, []);
  const time = now.toLocaleTimeString('en-IN', { hour: 'numeric', minute: '2-digit' });
  const day = now.toLocaleDateString(locale, { weekday: 'short', day: 'numeric', month: 'short' });
  return (
    <div className="clock" aria-live="off">
      <div className="clock-time">{time}</div>
      <div className="clock-day">{day}</div>
    </div>
  );
}
