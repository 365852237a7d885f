import { useCallback, useEffect, useRef, useState } from 'react';
import { api } from '../../shared/api';
import { useT } from '../../shared/i18n/language';
import { MenuImportButton } from '../../shared/menuimport/MenuImportButton';
import { LoadSequence, listOf } from '../../shared/newest';
import type { Category, Item } from '../../shared/orders';
import { useAction } from '../../shared/ui/action';
import { Card, Empty, PageTitle } from '../../shared/ui/controls';
import './menuimport-screen.css';

interface Menu {
  categories: Category[];
  items: Item[];
}

/**
 * The Menu page until the menu editor takes it over: the import, and the
 * categories with their item counts so an import's result can be seen.
 */
export function MenuImportScreen() {
  const t = useT();
  const run = useAction();
  const [menu, setMenu] = useState<Menu | null>(null);
  const loads = useRef(new LoadSequence());

  const load = useCallback(async () => {
    const ticket = loads.current.begin();
    const answer = await run(() => Promise.all([api.listCategories(), api.listItems()]));
    if (!answer || !loads.current.isNewest(ticket)) return;
    setMenu({ categories: listOf(answer[0]), items: listOf(answer[1]) });
  }, [run]);

  useEffect(() => {
    load();
  }, [load]);

  const items = menu?.items ?? [];
  return (
    <div className="menuimport-screen">
      <PageTitle title={t('Menu')}>
        <MenuImportButton existing={items} onImported={() => void load()} />
      </PageTitle>
      {menu && menu.categories.length === 0 ? <Empty text={t('No items yet')} /> : null}
      <Card className="menuimport-screen-list">
        <ul aria-label={t('Categories')}>
          {(menu?.categories ?? []).map((category) => (
            <li key={category.id}>
              <span>{category.name}</span>
              <span className="menuimport-screen-count">{t('{n} items', { n: items.filter((item) => item.categoryId === category.id).length })}</span>
            </li>
          ))}
        </ul>
      </Card>
    </div>
  );
}
