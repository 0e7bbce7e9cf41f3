-- Signal procedures of the scoreboard. The matchday program executes them without parameters,
-- each in a transaction of its own; the event each one posts reaches the scoreboard when that
-- transaction commits. The number in a name is the court number (court value + 1).
--
-- Every signal after which the scoreboard reads the standings first recomputes the court's
-- standings in the same transaction, so the scoreboard never sees an event before the rows it
-- announces. Only STARTZEIT1 (the clock starts) leaves them alone.

set term ^ ;

create procedure tor1
as
begin
  execute procedure tabelle_berechnen('0');
  post_event 'Tor1';
end^

create procedure startzeit1
as
begin
  post_event 'StartZeit1';
end^

create procedure stopzeit1
as
begin
  execute procedure tabelle_berechnen('0');
  post_event 'StopZeit1';
end^

create procedure spielstart1
as
begin
  execute procedure tabelle_berechnen('0');
  post_event 'Spielstart1';
end^

create procedure spielende1
as
begin
  execute procedure tabelle_berechnen('0');
  post_event 'Spielende1';
end^

create procedure tabellespiel1
as
begin
  execute procedure tabelle_berechnen('0');
  post_event 'TabelleSpiel1';
end^

create procedure tabellespiel2
as
begin
  execute procedure tabelle_berechnen('1');
  post_event 'TabelleSpiel2';
end^

create procedure tabellespiel3
as
begin
  execute procedure tabelle_berechnen('2');
  post_event 'TabelleSpiel3';
end^

set term ; ^

commit;
