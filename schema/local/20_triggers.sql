-- Id triggers: an insert that leaves the id NULL (or names it with an explicit NULL, as the
-- scoreboard's layout insert does) gets the next value of the column's generator. An id given
-- explicitly is kept; the generator is not moved by it, so master data sets its generators
-- past its own ids (50_masterdata.sql).

set term ^ ;

create trigger bi_korvatspiel for korvatspiel
active before insert position 0
as
begin
  if (new.korvatspiel_id is null) then
    new.korvatspiel_id = next value for gen_korvatspiel_id;
end^

create trigger bi_darstellung for darstellung
active before insert position 0
as
begin
  if (new.darstellung_id is null) then
    new.darstellung_id = next value for gen_darstellung_id;
end^

create trigger bi_wettbewerb for wettbewerb
active before insert position 0
as
begin
  if (new.id is null) then
    new.id = next value for gen_wettbewerb_id;
end^

create trigger bi_spieltage for spieltage
active before insert position 0
as
begin
  if (new.spieltage_id is null) then
    new.spieltage_id = next value for gen_spieltage_id;
end^

create trigger bi_spiele for spiele
active before insert position 0
as
begin
  if (new.spiel_id is null) then
    new.spiel_id = next value for gen_spiel_id;
end^

create trigger bi_mannschaften for mannschaften
active before insert position 0
as
begin
  if (new.mannschaften_id is null) then
    new.mannschaften_id = next value for gen_mannschaften_id;
end^

create trigger bi_person for person
active before insert position 0
as
begin
  if (new.person_id is null) then
    new.person_id = next value for gen_person_id;
end^

create trigger bi_vereine for vereine
active before insert position 0
as
begin
  if (new.vereine_id is null) then
    new.vereine_id = next value for gen_vereine_id;
end^

create trigger bi_austragungsorte for austragungsorte
active before insert position 0
as
begin
  if (new.austragungsorte_id is null) then
    new.austragungsorte_id = next value for gen_austragungsorte_id;
end^

create trigger bi_spielleiter_spieltage for spielleiter_spieltage
active before insert position 0
as
begin
  if (new.spielleiter_spieltage_id is null) then
    new.spielleiter_spieltage_id = next value for gen_spielleiter_spieltage_id;
end^

create trigger bi_kartevergeben for kartevergeben
active before insert position 0
as
begin
  if (new.kartevergeben_id is null) then
    new.kartevergeben_id = next value for gen_kartevergeben_id;
end^

create trigger bi_viermeter for viermeter
active before insert position 0
as
begin
  if (new.viermeter_id is null) then
    new.viermeter_id = next value for gen_viermeter_id;
end^

create trigger bi_disziplin for disziplin
active before insert position 0
as
begin
  if (new.diszi_id is null) then
    new.diszi_id = next value for gen_diszi_id;
end^

create trigger bi_lv for lv
active before insert position 0
as
begin
  if (new.lv_id is null) then
    new.lv_id = next value for gen_lv_id;
end^

create trigger bi_kommissaer for kommissaer
active before insert position 0
as
begin
  if (new.kommissaer_id is null) then
    new.kommissaer_id = next value for gen_kommissaer_id;
end^

create trigger bi_kartetyp for kartetyp
active before insert position 0
as
begin
  if (new.kartetyp_id is null) then
    new.kartetyp_id = next value for gen_kartetyp_id;
end^

create trigger bi_kartegrund for kartegrund
active before insert position 0
as
begin
  if (new.kartegrund_id is null) then
    new.kartegrund_id = next value for gen_kartegrund_id;
end^

set term ; ^

commit;
