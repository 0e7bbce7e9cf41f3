-- Standings of a court, computed by the database into tabellenanzeige.
--
-- TABELLE_BERECHNEN(flaeche) rebuilds the rows of one court in the caller's transaction, so
-- that the scoreboard, woken by the event the caller posts, reads them together with the
-- display rows they were computed from. The rule:
--
--  * All rows of the court are deleted first (whatever competition they belonged to).
--  * The competition is the wettbewerb_id of the court's anzeige row of art 'TabelleSpiel';
--    without such a row the court stays empty.
--  * Every team of that competition gets a row, also a team that has not played yet.
--  * A game of the competition counts when both scores are given (neither null nor empty)
--    and it is played (upper(gespielt) = 'J') or it is the game on the court (spiel_id of the
--    court's anzeigetore row), so that the live standings move with every goal.
--  * A score is a whole number of goals (blanks around it ignored) or '*', the mark of a team
--    that did not appear. Any other text makes the game count as not played; it never raises
--    an error here, since a failing signal procedure would stop the match window.
--  * Points: win 3, draw 1, loss 0. A team marked '*' scores 0 goals and gets no points; its
--    opponent, having appeared, gets 3 points with the goals written for it. Two teams both
--    marked '*' each get a game with 0 goals and 0 points.
--  * punkte1 = points won, punkte2 = points the opponents won in those games, tore1 = goals
--    for, tore2 = goals against, tordifferenz = tore1 - tore2, anzspiele = games counted.
--  * A side whose team id is -1 (no team of that name at import) or names no team of the
--    competition is skipped; the other side of that game still counts.
--  * Places 1..n, consecutive and without shared places: first the teams in competition
--    (ausserkonkurrenz '0', empty or null), then the teams out of competition; within each
--    group by points desc, goal difference desc, goals for desc, team name asc (Unicode
--    collation, so that umlauts sort where a German reader looks for them), team id asc.

set term ^ ;

-- Goals of one score text: the number, -1 for '*', -2 when the text is empty or no score.
create function tore_wert (tore varchar(10)) returns integer
as
declare variable t varchar(10);
begin
  t = trim(coalesce(tore, ''));
  if (t = '*') then
    return -1;
  -- At most six digits: a longer number is no score and would not fit an integer anyway.
  if (char_length(t) between 1 and 6 and t similar to '[0-9]+') then
    return cast(t as integer);
  return -2;
end^

create procedure tabelle_berechnen (flaeche varchar(10))
as
declare variable wid integer;
declare variable laufend integer;
declare variable m1 integer;
declare variable m2 integer;
declare variable t1 varchar(10);
declare variable t2 varchar(10);
declare variable g1 integer;
declare variable g2 integer;
declare variable p1 integer;
declare variable p2 integer;
declare variable mid integer;
declare variable platz integer;
begin
  delete from tabellenanzeige where flaeche = :flaeche;

  wid = null;
  select first 1 wettbewerb_id from anzeige
    where flaeche = :flaeche and art = 'TabelleSpiel' and wettbewerb_id is not null
    into :wid;
  if (wid is null) then
    exit;

  laufend = null;
  select first 1 spiel_id from anzeigetore
    where flaeche = :flaeche and spiel_id is not null
    into :laufend;

  insert into tabellenanzeige (flaeche, wettbewerb_id, mannschaften_id, platz,
                               punkte1, punkte2, tore1, tore2, tordifferenz, anzspiele)
    select :flaeche, :wid, mannschaften_id, null, 0, 0, 0, 0, 0, 0
      from mannschaften where wettbewerb_id = :wid;

  for select mannschaft1_id, mannschaft2_id, tore1, tore2 from spiele
      where wettbewerb_id = :wid
        and (upper(gespielt) = 'J' or spiel_id = :laufend)
      into :m1, :m2, :t1, :t2
  do
  begin
    g1 = tore_wert(t1);
    g2 = tore_wert(t2);
    if (g1 >= -1 and g2 >= -1) then
    begin
      if (g1 = -1 and g2 = -1) then
      begin
        p1 = 0; p2 = 0;
      end
      else if (g1 = -1) then
      begin
        p1 = 0; p2 = 3;
      end
      else if (g2 = -1) then
      begin
        p1 = 3; p2 = 0;
      end
      else if (g1 > g2) then
      begin
        p1 = 3; p2 = 0;
      end
      else if (g1 < g2) then
      begin
        p1 = 0; p2 = 3;
      end
      else
      begin
        p1 = 1; p2 = 1;
      end
      if (g1 < 0) then g1 = 0;
      if (g2 < 0) then g2 = 0;

      -- Only teams of the competition have rows: an id of -1 or of another team matches none.
      update tabellenanzeige
        set punkte1 = punkte1 + :p1, punkte2 = punkte2 + :p2,
            tore1 = tore1 + :g1, tore2 = tore2 + :g2, anzspiele = anzspiele + 1
        where flaeche = :flaeche and mannschaften_id = :m1;
      update tabellenanzeige
        set punkte1 = punkte1 + :p2, punkte2 = punkte2 + :p1,
            tore1 = tore1 + :g2, tore2 = tore2 + :g1, anzspiele = anzspiele + 1
        where flaeche = :flaeche and mannschaften_id = :m2;
    end
  end

  update tabellenanzeige set tordifferenz = tore1 - tore2 where flaeche = :flaeche;

  platz = 0;
  for select t.mannschaften_id
      from tabellenanzeige t join mannschaften m on m.mannschaften_id = t.mannschaften_id
      where t.flaeche = :flaeche
      order by case when coalesce(m.ausserkonkurrenz, '') in ('', '0') then 0 else 1 end,
               t.punkte1 desc, t.tordifferenz desc, t.tore1 desc,
               m.name collate unicode, m.mannschaften_id
      into :mid
  do
  begin
    platz = platz + 1;
    update tabellenanzeige set platz = :platz
      where flaeche = :flaeche and mannschaften_id = :mid;
  end
end^

set term ; ^

commit;
