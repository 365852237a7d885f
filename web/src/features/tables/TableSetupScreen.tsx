import { Pencil, Plus } from 'lucide-react';
import { useState } from 'react';
import { api } from '../../shared/api';
import { useT } from '../../shared/i18n/language';
import { listOf } from '../../shared/newest';
import { Button, Card, Empty, PageTitle, Tile } from '../../shared/ui/controls';
import { Loaded } from '../../shared/ui/Loaded';
import { useLoad } from '../../shared/useLoad';
import { AreaDialog } from './AreaDialog';
import { TableDialog } from './TableDialog';
import { markupText, tablesOf } from './tableSetup';
import type { Area, DiningTable } from '../../shared/records';
import './tables.css';

interface Floor {
  areas: Area[];
  tables: DiningTable[];
}

type Editing =
  | { kind: 'area'; area?: Area }
  | { kind: 'table'; areaId: number; table?: DiningTable };

/** The dining areas and their tables, edited one at a time. */
export function TableSetupScreen() {
  const t = useT();
  const [editing, setEditing] = useState<Editing | null>(null);
  const floor = useLoad('tables', async (): Promise<Floor> => {
    const [areas, tables] = await Promise.all([api.listAreas(), api.listTables()]);
    return { areas: listOf(areas), tables: listOf(tables) };
  });
  const load = floor.reload;

  const areas = floor.data?.areas ?? [];
  const tables = floor.data?.tables ?? [];
  const close = () => setEditing(null);

  return (
    <div className="tables">
      <PageTitle title={t('Areas & Tables')}>
        <Button variant="primary" data-new="" title="Alt+N" aria-keyshortcuts="Alt+N" onClick={() => setEditing({ kind: 'area' })}>
          <Plus size={16} aria-hidden />
          {t('Add area')}
        </Button>
      </PageTitle>
      <Loaded load={floor}>
        {() => (areas.length === 0 ? <Empty text={t('No areas yet')} /> : null)}
      </Loaded>
      <div className="tables-areas">
        {areas.map((area) => {
          const own = tablesOf(area.id, tables);
          const markup = markupText(area);
          const headingId = `tables-area-${area.id}`;
          return (
            <Card key={area.id} className="tables-area" role="region" aria-labelledby={headingId}>
              <div className="tables-area-head">
                <div className="tables-area-title">
                  <h2 id={headingId}>{area.name}</h2>
                  <span className="tables-count">{t('{n} {n|table|tables}', { n: own.length })}</span>
                  {markup ? <span className="tables-badge">{t('prices {markup}', { markup })}</span> : null}
                </div>
                <div className="tables-area-tools">
                  <Button
                    variant="ghost"
                    className="tables-icon"
                    aria-label={t('Edit {name}', { name: area.name })}
                    title={t('Edit area')}
                    onClick={() => setEditing({ kind: 'area', area })}
                  >
                    <Pencil size={16} aria-hidden />
                  </Button>
                  <Button onClick={() => setEditing({ kind: 'table', areaId: area.id })}>
                    <Plus size={16} aria-hidden />
                    {t('Add table')}
                  </Button>
                </div>
              </div>
              {own.length > 0 ? (
                <div className="tables-grid">
                  {own.map((table) => (
                    <Tile key={table.id} className="tables-tile" onActivate={() => setEditing({ kind: 'table', areaId: area.id, table })}>
                      <span className="tables-tile-name">{table.name}</span>
                      <span className="tables-tile-seats">{t('{n} {n|seat|seats}', { n: table.seats })}</span>
                    </Tile>
                  ))}
                </div>
              ) : null}
            </Card>
          );
        })}
      </div>
      {editing?.kind === 'area' ? (
        <AreaDialog area={editing.area} areaCount={areas.length} onDone={load} onClose={close} />
      ) : null}
      {editing?.kind === 'table' ? (
        <TableDialog table={editing.table} areaId={editing.areaId} areas={areas} tables={tables} onDone={load} onClose={close} />
      ) : null}
    </div>
  );
}
