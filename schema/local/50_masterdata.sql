-- Master data the programs rely on but never write. Rows carry explicit ids (the programs and
-- the competition files refer to some of them by number), and each generator is then set past
-- them so that rows added later never collide.

-- Classes of play; spielzeit is the length of one half in whole minutes (the match clock).
insert into disziplin (diszi_id, text, spielzeit, geschlecht) values (1, 'Elite Männer', 7, 'männlich');
insert into disziplin (diszi_id, text, spielzeit, geschlecht) values (2, 'Frauen', 7, 'weiblich');
insert into disziplin (diszi_id, text, spielzeit, geschlecht) values (3, 'U19', 6, 'gemischt');
insert into disziplin (diszi_id, text, spielzeit, geschlecht) values (4, 'U17', 5, 'gemischt');
insert into disziplin (diszi_id, text, spielzeit, geschlecht) values (5, 'U15', 5, 'gemischt');
insert into disziplin (diszi_id, text, spielzeit, geschlecht) values (6, 'U13', 4, 'gemischt');
insert into disziplin (diszi_id, text, spielzeit, geschlecht) values (7, 'Masters', 6, 'männlich');

-- Referee roles; 2 is the role given to referees added at the matchday.
insert into kommissaer (kommissaer_id, typ) values (1, 'Hauptschiedsrichter');
insert into kommissaer (kommissaer_id, typ) values (2, 'Schiedsrichter');
insert into kommissaer (kommissaer_id, typ) values (3, 'Kampfrichter');
insert into kommissaer (kommissaer_id, typ) values (4, 'Zeitnehmer');

insert into kartetyp (kartetyp_id, typ) values (1, 'gelb');
insert into kartetyp (kartetyp_id, typ) values (2, 'gelb-rot');
insert into kartetyp (kartetyp_id, typ) values (3, 'rot');

insert into kartegrund (kartegrund_id, grund, kartetyp_id) values (1, 'Unsportliches Verhalten', 1);
insert into kartegrund (kartegrund_id, grund, kartetyp_id) values (2, 'Wiederholtes Foulspiel', 1);
insert into kartegrund (kartegrund_id, grund, kartetyp_id) values (3, 'Spielverzögerung', 1);
insert into kartegrund (kartegrund_id, grund, kartetyp_id) values (4, 'Zweite Verwarnung', 2);
insert into kartegrund (kartegrund_id, grund, kartetyp_id) values (5, 'Fortgesetztes unsportliches Verhalten', 2);
insert into kartegrund (kartegrund_id, grund, kartetyp_id) values (6, 'Grobes Foulspiel', 3);
insert into kartegrund (kartegrund_id, grund, kartetyp_id) values (7, 'Beleidigung', 3);
insert into kartegrund (kartegrund_id, grund, kartetyp_id) values (8, 'Tätlichkeit', 3);

-- The regional association that clubs created by the import belong to.
insert into lv (lv_id, name, name_kurz) values (1, 'Landesradsportverband Sachsen', 'LRV Sachsen');

-- The one options row; the build appends the end-of-play sounds of the three courts.
insert into optionen (protokolltore, blitztabelle, gedreht1, gedreht2, gedreht3, lvinbild,
                      zeitendeinanzeigeabspielen)
  values ('0', '1', 0, 0, 0, '0', '1');

set generator gen_diszi_id to 100;
set generator gen_kommissaer_id to 100;
set generator gen_kartetyp_id to 100;
set generator gen_kartegrund_id to 100;
set generator gen_lv_id to 100;

commit;
