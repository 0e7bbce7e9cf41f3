-- The federation's database as the matchday program uses it, for the tests and the demo.
--
-- softwareversion names the current program version (four numbers) and the version allowed to
-- download (three numbers); wettbewerbextern holds one row per published access code with the
-- competition file and, after the matchday, the uploaded results file. Both files are kept byte
-- for byte (binary blobs). Texts are VARCHAR, never CHAR, so that codes keep their blanks.
--
-- The program's own user USER_UPDOWN is created in the server's security database by the setup
-- (scripts/demo-federation.sh) or the tests, with a password of the installation; its rights
-- are granted here: it reads both tables and writes nothing but the two result columns.

create table softwareversion (
  application  varchar(100) not null,
  version      varchar(50),
  datenbank    varchar(50),
  constraint pk_softwareversion primary key (application)
);

create table wettbewerbextern (
  wettbewerbextern_id  integer not null,
  nummer               integer,
  token                varchar(100),
  art                  varchar(50),
  gueltigvon           date,
  gueltigbis           date,
  tokenabgelaufen      varchar(10),
  xmldatei             blob sub_type binary,
  wettbewerbsname      varchar(200),
  apilink              varchar(1000),
  xmldateiergebnis     blob sub_type binary,
  uploadzeitpunkt      timestamp,
  xmldateilive         blob sub_type binary,
  spieltag             varchar(20),
  spieltag2            varchar(20),
  uploadversion        varchar(50),
  constraint pk_wettbewerbextern primary key (wettbewerbextern_id)
);
create index ix_wettbewerbextern_token on wettbewerbextern (token, art);

create generator gen_wettbewerbextern_id;

set term ^ ;
create trigger bi_wettbewerbextern for wettbewerbextern
active before insert position 0
as
begin
  if (new.wettbewerbextern_id is null) then
    new.wettbewerbextern_id = next value for gen_wettbewerbextern_id;
end^
set term ; ^

grant select on softwareversion to user USER_UPDOWN;
grant select, update (xmldateiergebnis, uploadzeitpunkt) on wettbewerbextern to user USER_UPDOWN;

commit;
