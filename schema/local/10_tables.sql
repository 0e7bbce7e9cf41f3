-- Tables of the local matchday database.
--
-- Both programs pass every value as text, so texts are VARCHAR (never CHAR: padding would break
-- the exact comparisons the programs make), flags and scores included ("*", "J"/"N", "0"/"1",
-- postcodes with leading zeros, dates and times as delivered). Identifiers, order numbers,
-- seeding, counts and whole minutes are INTEGER: an empty text for such a column arrives as
-- NULL. Long remarks are text blobs, pictures and sounds binary blobs.
--
-- There are no foreign keys: the programs delete a competition table by table in an order of
-- their own, a single game or a game's cards, and none of these deletions may be stopped by a
-- reference. Join columns carry plain indexes instead.
--
-- Every id column has a generator and a trigger (20_triggers.sql) that fills it when the insert
-- leaves it NULL; generators are never reset, so an id is never handed out twice.

-- Settings and scoreboard interface ---------------------------------------------------------

-- The settings row. Its key orders the rows, so "the first row" is always the same one.
create table korvatspiel (
  korvatspiel_id  integer not null,
  token        varchar(200),
  apilink      varchar(1000),
  liveupload   varchar(10),
  constraint pk_korvatspiel primary key (korvatspiel_id)
);

create table optionen (
  protokolltore               varchar(10),
  blitztabelle                varchar(10),
  gedreht1                    integer,
  gedreht2                    integer,
  gedreht3                    integer,
  spielendetonblob            blob sub_type binary,
  spielendetonblob2           blob sub_type binary,
  spielendetonblob3           blob sub_type binary,
  lvinbild                    varchar(10),
  zeitendeinanzeigeabspielen  varchar(10)
);

create table softwareversion (
  application  varchar(100) not null,
  datenbank    varchar(50),
  constraint pk_softwareversion primary key (application)
);

create table anzeigetore (
  flaeche           varchar(10),
  namelanglinks     varchar(200),
  namelangrechts    varchar(200),
  namekurzlinks     varchar(200),
  namekurzrechts    varchar(200),
  torelinks         varchar(10),
  torerechts        varchar(10),
  minuten           integer,
  sekunden          integer,
  halbzeit          varchar(10),
  mannschaftlinks   integer,
  mannschaftrechts  integer,
  ausblenden        varchar(10),
  spielname         varchar(200),
  spiel_id          integer,
  -- The playing-time countdown as the match window runs it, so a scoreboard that reads the row
  -- at any moment counts on in step: uhrlaeuft '1' while it runs, '0' while it stands; uhrstart
  -- the tick counter (milliseconds, 32 bits, shared by both programs on the machine) at its
  -- start, uhrdauer its length in milliseconds. NULL in rows written without them.
  uhrlaeuft         varchar(1),
  uhrstart          bigint,
  uhrdauer          integer
);
create index ix_anzeigetore_flaeche on anzeigetore (flaeche);

create table anzeige (
  flaeche        varchar(10),
  art            varchar(50),
  wettbewerb_id  integer,
  seite          integer,
  blaettern      integer
);
create index ix_anzeige_flaeche on anzeige (flaeche, art);

-- Filled only by the database (40_procedures.sql), one row per team and court.
create table tabellenanzeige (
  flaeche          varchar(10),
  wettbewerb_id    integer,
  mannschaften_id  integer,
  platz            integer,
  punkte1          integer,
  punkte2          integer,
  tore1            integer,
  tore2            integer,
  tordifferenz     integer,
  anzspiele        integer
);
create index ix_tabellenanzeige_flaeche on tabellenanzeige (flaeche);

create table darstellung (
  darstellung_id     integer not null,
  name               varchar(100),
  links              integer,
  oben               integer,
  breite             integer,
  hoehe              integer,
  farbe              varchar(50),
  farbeblitztabelle  varchar(50),
  groesse            integer,
  sichtbar           varchar(10),
  ausblenden         varchar(10),
  ausrichtung        varchar(10),
  text               varchar(1000),
  bildblob           blob sub_type binary,
  bild               varchar(1000),
  einblenden         varchar(10),
  constraint pk_darstellung primary key (darstellung_id)
);
create index ix_darstellung_name on darstellung (name);

-- The loaded competition ----------------------------------------------------------------------

create table wettbewerb (
  id               integer not null,
  wettbewerbsname  varchar(200),
  art              varchar(50),
  datum            varchar(50),
  beginn           varchar(50),
  ort              integer,
  veranstalter     varchar(200),
  ausrichter       varchar(200),
  spielzeit        varchar(50),
  verletzungszeit  integer,
  pausenzeit       integer,
  diszi_id         integer,
  aktuell          varchar(10),
  live             varchar(10),
  spielsystem_id   integer,
  ligasystem_id    integer,
  downloadzeitpunkt timestamp,
  nameanzeige      varchar(200),
  anzeigeinspiel   varchar(10),
  dateinamelive    varchar(1000),
  token            varchar(200),
  bemerkungen      blob sub_type text character set utf8,
  turniergruppe    varchar(200),
  eventcode        varchar(200),
  eventname        varchar(200),
  berichtdrucken   varchar(10),
  constraint pk_wettbewerb primary key (id)
);

create table spieltage (
  spieltage_id        integer not null,
  wettbewerb_id       integer,
  spieltag            varchar(20),
  spieltag2           varchar(20),
  datum               varchar(50),
  beginn              varchar(50),
  gruppe1             varchar(200),
  gruppe2             varchar(200),
  token               varchar(200),
  austragungsorte_id  integer,
  verantwortlich      varchar(200),
  bemerkungen         blob sub_type text character set utf8,
  constraint pk_spieltage primary key (spieltage_id)
);
create index ix_spieltage_wettbewerb on spieltage (wettbewerb_id);

create table spiele (
  spiel_id         integer not null,
  wettbewerb_id    integer,
  reihenfolge      integer,
  mannschaft1      varchar(200),
  mannschaft2      varchar(200),
  mannschaft1_id   integer,
  mannschaft2_id   integer,
  anzeige1         varchar(200),
  anzeige2         varchar(200),
  spielname        varchar(200),
  tore1            varchar(10),
  tore2            varchar(10),
  halbzeittore1    varchar(10),
  halbzeittore2    varchar(10),
  gespielt         varchar(20),
  art              varchar(10),
  spieltag         varchar(20),
  spieltag2        varchar(20),
  nichtanwesend1   varchar(10),
  nichtanwesend2   varchar(10),
  spielende        varchar(50),
  spielleiter_id   integer,
  spielleiter2_id  integer,
  chief_id         integer,
  bemerkung        varchar(2000),
  anspiel          varchar(200),
  spielleiter      varchar(200),
  constraint pk_spiele primary key (spiel_id)
);
create index ix_spiele_wettbewerb on spiele (wettbewerb_id, reihenfolge);

create table mannschaften (
  mannschaften_id   integer not null,
  wettbewerb_id     integer,
  name              varchar(200),
  gesetzt           integer,
  ausserkonkurrenz  varchar(10),
  vereine_id        integer,
  aktiv             varchar(10),
  constraint pk_mannschaften primary key (mannschaften_id)
);
create index ix_mannschaften_wettbewerb on mannschaften (wettbewerb_id);
create index ix_mannschaften_vereine on mannschaften (vereine_id);

create table mannschaft_person (
  mannschaft_id  integer,
  person_id      integer,
  stamm          varchar(10),
  aktiv          varchar(10)
);
create index ix_mannschaft_person_mannschaft on mannschaft_person (mannschaft_id);
create index ix_mannschaft_person_person on mannschaft_person (person_id);

-- vollname and vollname2 are computed, so that a name change shows at once everywhere; a
-- missing part leaves neither a stray blank nor a stray comma.
create table person (
  person_id          integer not null,
  name               varchar(100),
  vorname            varchar(100),
  gebdat             varchar(50),
  strasse            varchar(200),
  lkz                varchar(10),
  plz                varchar(20),
  ort                varchar(100),
  telefon            varchar(50),
  fax                varchar(50),
  mobil              varchar(50),
  email              varchar(200),
  krlizenz           varchar(50),
  splizenz           varchar(50),
  wqvlizenz          varchar(50),
  istkampfrichter    varchar(10),
  istsportler        varchar(10),
  istvereinsadresse  varchar(10),
  iststaffelleiter   varchar(10),
  art                varchar(50),
  disziplin_id       integer,
  vereine_id         integer,
  vollname  computed by (trim(coalesce(vorname, '') || ' ' || coalesce(name, ''))),
  vollname2 computed by (case
                           when trim(coalesce(vorname, '')) = '' then trim(coalesce(name, ''))
                           when trim(coalesce(name, '')) = '' then trim(vorname)
                           else trim(name) || ', ' || trim(vorname)
                         end),
  constraint pk_person primary key (person_id)
);
create index ix_person_name on person (name, vorname);

create table vereine (
  vereine_id   integer not null,
  vereinsname  varchar(200),
  anzeigename  varchar(200),
  lv_id        integer,
  grafikblob   blob sub_type binary,
  grafik       varchar(1000),
  constraint pk_vereine primary key (vereine_id)
);

create table austragungsorte (
  austragungsorte_id  integer not null,
  hallenname          varchar(200),
  strasse             varchar(200),
  plz                 varchar(20),
  ort                 varchar(100),
  telnr               varchar(50),
  lkz                 varchar(10),
  vereine_id          integer,
  constraint pk_austragungsorte primary key (austragungsorte_id)
);

create table korvatspiel_spielleiter (
  person_id      integer,
  wettbewerb_id  integer,
  kommissaer_id  integer
);
create index ix_korvatspiel_spielleiter_w on korvatspiel_spielleiter (wettbewerb_id);
create index ix_korvatspiel_spielleiter_p on korvatspiel_spielleiter (person_id);

create table wettbewerb_spielleiter (
  wettbewerb_id  integer,
  person_id      integer,
  kommissaer_id  integer
);
create index ix_wettbewerb_spielleiter_w on wettbewerb_spielleiter (wettbewerb_id);

create table spielleiter_spieltage (
  spielleiter_spieltage_id  integer not null,
  spieltage_id              integer,
  person_id                 integer,
  kommissaer_id             integer,
  constraint pk_spielleiter_spieltage primary key (spielleiter_spieltage_id)
);
create index ix_spielleiter_spieltage_st on spielleiter_spieltage (spieltage_id);

-- Records of played games ----------------------------------------------------------------------

create table kartevergeben (
  kartevergeben_id  integer not null,
  spiel_id          integer,
  person_id         integer,
  mannschaft_id     integer,
  wettbewerb_id     integer,
  gelb              varchar(10),
  gelbrot           varchar(10),
  rot               varchar(10),
  grundgelb_id      integer,
  grundgelbrot_id   integer,
  grundrot_id       integer,
  zeitgelb          varchar(50),
  zeitgelbrot       varchar(50),
  zeitrot           varchar(50),
  constraint pk_kartevergeben primary key (kartevergeben_id)
);
create index ix_kartevergeben_spiel on kartevergeben (spiel_id);

create table viermeter (
  viermeter_id     integer not null,
  spiel_id         integer,
  reihenfolge      integer,
  person_id        integer,
  mannschaften_id  integer,
  getroffen        varchar(10),
  zeit             varchar(50),
  art              varchar(10),
  constraint pk_viermeter primary key (viermeter_id)
);
create index ix_viermeter_spiel on viermeter (spiel_id);

-- Master data --------------------------------------------------------------------------------

create table disziplin (
  diszi_id    integer not null,
  text        varchar(100),
  spielzeit   integer,
  geschlecht  varchar(50),
  constraint pk_disziplin primary key (diszi_id)
);

create table lv (
  lv_id      integer not null,
  name       varchar(200),
  name_kurz  varchar(50),
  bildblob   blob sub_type binary,
  constraint pk_lv primary key (lv_id)
);

create table kommissaer (
  kommissaer_id  integer not null,
  typ            varchar(100),
  constraint pk_kommissaer primary key (kommissaer_id)
);

create table kartetyp (
  kartetyp_id  integer not null,
  typ          varchar(50),
  constraint pk_kartetyp primary key (kartetyp_id)
);

create table kartegrund (
  kartegrund_id  integer not null,
  grund          varchar(200),
  kartetyp_id    integer,
  constraint pk_kartegrund primary key (kartegrund_id)
);

-- One generator per id column, named after it.
create generator gen_korvatspiel_id;
create generator gen_darstellung_id;
create generator gen_wettbewerb_id;
create generator gen_spieltage_id;
create generator gen_spiel_id;
create generator gen_mannschaften_id;
create generator gen_person_id;
create generator gen_vereine_id;
create generator gen_austragungsorte_id;
create generator gen_spielleiter_spieltage_id;
create generator gen_kartevergeben_id;
create generator gen_viermeter_id;
create generator gen_diszi_id;
create generator gen_lv_id;
create generator gen_kommissaer_id;
create generator gen_kartetyp_id;
create generator gen_kartegrund_id;

commit;
