{ Independent reference for the component stream text form: Free Pascal's own
  ObjectBinaryToText / ObjectTextToBinary.
    objectconv b2t IN OUT      binary stream to text
    objectconv t2b IN OUT      text to binary stream
    objectconv bench IN        IN holds records (32-bit length, stream); converts every
                               stream to text in memory and prints the milliseconds taken }
program ObjectConv;
{$mode objfpc}{$H+}
uses Classes, SysUtils, DateUtils;

procedure Convert(const Mode, InName, OutName: string);
var
  Input, Output: TFileStream;
begin
  Input := TFileStream.Create(InName, fmOpenRead);
  try
    Output := TFileStream.Create(OutName, fmCreate);
    try
      if Mode = 'b2t' then
        ObjectBinaryToText(Input, Output)
      else
        ObjectTextToBinary(Input, Output);
    finally
      Output.Free;
    end;
  finally
    Input.Free;
  end;
end;

procedure Bench(const InName: string);
var
  All: TMemoryStream;
  Source: TMemoryStream;
  Target: TMemoryStream;
  Len: LongInt;
  Start: TDateTime;
  Total: Int64;
begin
  All := TMemoryStream.Create;
  Source := TMemoryStream.Create;
  Target := TMemoryStream.Create;
  try
    All.LoadFromFile(InName);
    Start := Now;
    Total := 0;
    while All.Position < All.Size do
    begin
      All.ReadBuffer(Len, 4);
      Source.Size := Len;
      All.ReadBuffer(Source.Memory^, Len);
      Source.Position := 0;
      Target.Position := 0;
      ObjectBinaryToText(Source, Target);
      Inc(Total, Target.Position);
    end;
    WriteLn(MilliSecondsBetween(Now, Start), ' ', Total);
  finally
    Target.Free;
    Source.Free;
    All.Free;
  end;
end;

begin
  if ParamStr(1) = 'bench' then
    Bench(ParamStr(2))
  else if (ParamCount = 3) and ((ParamStr(1) = 'b2t') or (ParamStr(1) = 't2b')) then
    Convert(ParamStr(1), ParamStr(2), ParamStr(3))
  else
  begin
    WriteLn(StdErr, 'usage: objectconv b2t|t2b IN OUT | bench IN');
    Halt(2);
  end;
end.
