import { ChevronDown, MoreHorizontal } from 'lucide-react';
import { useEffect, useLayoutEffect, useRef, useState } from 'react';
import { useT } from '../../shared/i18n/language';
import type { PageId } from '../../shared/navigation';
import { fitMainBar, type Offered, type Page } from './pages';

function Entry({ page, active, onClick }: { page: Page; active: boolean; onClick?: () => void }) {
  const t = useT();
  const Icon = page.icon;
  return (
    <button type="button" className={active ? 'nav-entry nav-entry-on' : 'nav-entry'} onClick={onClick}>
      <Icon size={17} aria-hidden />
      <span>{t(page.label)}</span>
    </button>
  );
}

/**
 * The main entries and the "More" menu. The entries that do not fit the bar's
 * width move, from the right, to the front of "More"; widths are measured in
 * a hidden copy of the bar, again on every resize and once the fonts are in.
 */
export function NavBar({ offered, active, onChoose }: { offered: Offered; active: PageId; onChoose: (id: PageId) => void }) {
  const t = useT();
  const bar = useRef<HTMLDivElement>(null);
  const measure = useRef<HTMLDivElement>(null);
  const [shown, setShown] = useState(offered.main.length);
  const [open, setOpen] = useState(false);
  const menu = useRef<HTMLDivElement>(null);

  useLayoutEffect(() => {
    const fit = () => {
      if (!bar.current || !measure.current) return;
      const main = [...measure.current.querySelectorAll<HTMLElement>('[data-measure="main"]')].map((el) => el.offsetWidth);
      const more = Math.max(0, ...[...measure.current.querySelectorAll<HTMLElement>('[data-measure="more"]')].map((el) => el.offsetWidth));
      setShown(fitMainBar(main, more, bar.current.clientWidth, offered.more.length));
    };
    fit();
    const observer = new ResizeObserver(fit);
    if (bar.current) observer.observe(bar.current);
    document.fonts?.ready.then(fit).catch(() => {});
    return () => observer.disconnect();
  }, [offered, t]);

  useEffect(() => {
    if (!open) return;
    const onPress = (event: MouseEvent) => {
      if (menu.current && event.target instanceof Node && !menu.current.contains(event.target)) setOpen(false);
    };
    const onKey = (event: KeyboardEvent) => {
      if (event.key === 'Escape') setOpen(false);
    };
    window.addEventListener('mousedown', onPress);
    window.addEventListener('keydown', onKey);
    return () => {
      window.removeEventListener('mousedown', onPress);
      window.removeEventListener('keydown', onKey);
    };
  }, [open]);

  const main = offered.main.slice(0, shown);
  const more = [...offered.main.slice(shown), ...offered.more];
  const activeInMore = more.find((page) => page.id === active);
  const MoreIcon = activeInMore?.icon ?? MoreHorizontal;
  const moreForms = [...offered.main, ...offered.more];

  return (
    <nav className="nav" ref={bar}>
      {main.map((page) => (
        <Entry key={page.id} page={page} active={page.id === active} onClick={() => onChoose(page.id)} />
      ))}
      {more.length > 0 ? (
        <div className="nav-more" ref={menu}>
          <button
            type="button"
            className={activeInMore ? 'nav-entry nav-entry-on' : 'nav-entry'}
            aria-expanded={open}
            onClick={() => setOpen((o) => !o)}
          >
            <MoreIcon size={17} aria-hidden />
            <span>{activeInMore ? t(activeInMore.label) : t('More')}</span>
            <ChevronDown size={15} aria-hidden />
          </button>
          {open ? (
            <div className="panel more-panel" role="menu">
              {more.map((page) => {
                const Icon = page.icon;
                return (
                  <button
                    key={page.id}
                    type="button"
                    role="menuitem"
                    className={page.id === active ? 'menu-item menu-item-on' : 'menu-item'}
                    onClick={() => {
                      setOpen(false);
                      onChoose(page.id);
                    }}
                  >
                    <Icon size={16} aria-hidden />
                    {t(page.label)}
                  </button>
                );
              })}
            </div>
          ) : null}
        </div>
      ) : null}
      <div className="nav-measure" ref={measure} aria-hidden>
        {offered.main.map((page) => (
          <span key={page.id} data-measure="main" className="nav-entry">
            <page.icon size={17} />
            <span>{t(page.label)}</span>
          </span>
        ))}
        {[{ id: 'more', label: 'More', icon: MoreHorizontal }, ...moreForms].map((form) => (
          <span key={form.id} data-measure="more" className="nav-entry">
            <form.icon size={17} />
            <span>{t(form.label)}</span>
            <ChevronDown size={15} />
          </span>
        ))}
      </div>
    </nav>
  );
}
